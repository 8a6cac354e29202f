#include "cli/file_errors.h"

#include <exception>

#include "transfer/values/transfer_error.h"

namespace varkelo::cli {

void WithFileNamedInErrors(const std::string& path, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    throw ETransferError({miInFile, {path, MessageOf(e)}});
  }
}

}  // namespace varkelo::cli
