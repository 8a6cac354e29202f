// Failures of a command that works on one file name that file, as the tool's
// error output must: "<file>: <message>".
#pragma once

#include <functional>
#include <string>

namespace varkelo::cli {

// Runs the work; a failure is raised again with the file name before its
// message, which keeps its language.
void WithFileNamedInErrors(const std::string& path, const std::function<void()>& work);

}  // namespace varkelo::cli
