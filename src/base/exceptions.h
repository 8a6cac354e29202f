// The exception family every layer raises. Messages are the system's fixed texts;
// a data-access error on behalf of a named component reads "<name> : <message>".
#pragma once

#include <stdexcept>
#include <string>

namespace varkelo {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EConvertError : public Exception {
  using Exception::Exception;
};

class EStreamError : public Exception {
  using Exception::Exception;
};

// "Unable to open file "%s""
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};

// "Unable to create file "%s""
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};

class EDatabaseError : public Exception {
  using Exception::Exception;
};

class EDbfError : public EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

class EDbfWriteError : public EDbfError {
  using EDbfError::EDbfError;
};

class EParserException : public Exception {
  using Exception::Exception;
};

// Raises EDatabaseError, naming the component first when it has a name.
[[noreturn]] void DatabaseError(const std::string& message, const std::string& componentName = {});

}  // namespace varkelo
