// Errors of the connection layer. Messages are the server's or the client
// library's own text, trimmed; a batch error also says which statement failed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/exceptions.h"

namespace varkelo {

class ESqlError : public EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

// A statement of a batch failed; the index counts from 0 in the order given.
class ESqlBatchError : public ESqlError {
 public:
  ESqlBatchError(std::size_t failedIndex, const std::string& message)
      : ESqlError(message), FFailedIndex(failedIndex) {}
  std::size_t FailedIndex() const { return FFailedIndex; }

 private:
  std::size_t FFailedIndex;
};

// The message without leading and trailing white space, with every occurrence
// of the secret masked, and a fallback text when nothing is left.
std::string CleanMessage(std::string_view message, std::string_view secret);

}  // namespace varkelo
