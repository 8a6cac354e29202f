// The refusal of a server kind that no family has, naming those that do.
#pragma once

#include <string_view>

#include "transfer/messages/message.h"

namespace varkelo {

TMessage UnknownServerKind(std::string_view kindName);

}  // namespace varkelo
