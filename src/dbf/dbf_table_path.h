// Where a table dataset looks for its file: the folder as the user of the
// dataset gave it, and the absolute folder resolved from it against the base
// folder of relative table folders (the program's own folder).
#pragma once

#include <string>
#include <string_view>

namespace varkelo {

// The folder of the running program, ending in '/'.
std::string ApplicationPath();
// The folder relative table folders are resolved against: ApplicationPath().
std::string DbfBasePath();

// The folder with '/' appended unless it is empty or already ends in one.
std::string WithTrailingSlash(std::string_view folder);
// The absolute folder, ending in '/': a folder starting with '/' as it is,
// otherwise joined to `base` (or the working folder when `base` is empty) and
// normalised.
std::string ResolveTableFolder(std::string_view folder, std::string_view base);

}  // namespace varkelo
