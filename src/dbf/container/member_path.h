// Finding the file of a container's table from the path the container stores
// for it. The path is taken as relative to the container's folder, with
// backslashes as folder separators and every part matched in any letter
// case, and it may only name a file inside that folder: a path that could
// lead elsewhere (absolute, with a drive letter, with a ".." part, or through
// a link that points outside) is refused rather than looked up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varkelo {

enum TMemberPathOutcome { mpFound, mpEmpty, mpLeavesFolder, mpNoFile };

struct TMemberPath {
  TMemberPathOutcome Outcome = mpEmpty;
  // The file's full name when found.
  std::string File;
};

// The folder may be empty: the current one.
TMemberPath ResolveMemberPath(const std::filesystem::path& containerFolder, std::string_view path);

}  // namespace varkelo
