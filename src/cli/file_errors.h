// Failures of a command that works on one file name that file, as the tool's
// error output must: "<file>: <message>".
#pragma once

#include <functional>
#include <string>

namespace varkelo::cli {

// Runs the work; a failure is raised again as an Exception whose message
// starts with the file name.
void WithFileNamedInErrors(const std::string& path, const std::function<void()>& work);

}  // namespace varkelo::cli
