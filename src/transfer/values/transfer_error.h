// The error the copy engine raises for what it refuses itself (a field name,
// a value, a run that cannot start), carrying its message by identifier; the
// server's own failures stay ESqlError. what() is the built-in Italian text
// the window shows; varkelo-cli renders Content() in the user's language.
#pragma once

#include <exception>

#include "base/exceptions.h"
#include "transfer/messages/message.h"

namespace varkelo {

class ETransferError : public EDatabaseError {
 public:
  explicit ETransferError(TMessage content);
  const TMessage& Content() const { return FContent; }

 private:
  TMessage FContent;
};

// What a failure says: the engine's message for an ETransferError, the text
// of any other (a server's, the reader's), shown as it is.
TMessage MessageOf(const std::exception& error);

}  // namespace varkelo
