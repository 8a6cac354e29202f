#include "cli/file_errors.h"

#include <exception>

#include "base/exceptions.h"

namespace varkelo::cli {

void WithFileNamedInErrors(const std::string& path, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    throw Exception(path + ": " + e.what());
  }
}

}  // namespace varkelo::cli
