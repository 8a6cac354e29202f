// The error the copy engine raises for what it refuses itself (a field name,
// a value, a run that cannot start); the server's own failures stay ESqlError.
#pragma once

#include "base/exceptions.h"

namespace varkelo {

class ETransferError : public EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

}  // namespace varkelo
