// Whole-file reading and writing for the delimited tables. The file may hold
// passwords, so whatever this writes is readable by its owner only, and a
// rewrite goes through a temporary file in the same folder renamed over the old
// one: a failure leaves the old file whole.
#pragma once

#include <string>

namespace varkelo {

// The whole file, read while other cooperating writers are shut out;
// EFOpenError "Unable to open file "%s"" when it cannot be read.
std::string ReadTextFile(const std::string& path);

// Creates an empty file (owner read/write only) unless one is there already;
// EFCreateError "Unable to create file "%s"" when that fails.
void CreateEmptyTextFile(const std::string& path);

// Replaces the file's contents at once (owner read/write only); on failure the
// old file is untouched and EFCreateError "Unable to create file "%s"" is raised.
void ReplaceTextFile(const std::string& path, const std::string& contents);

}  // namespace varkelo
