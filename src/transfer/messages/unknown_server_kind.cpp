#include "transfer/messages/unknown_server_kind.h"

#include <string>

#include "sql/families/family_registry.h"

namespace varkelo {

TMessage UnknownServerKind(std::string_view kindName) {
  std::string allowed;
  for (const std::string_view name : ServerKindNames()) {
    if (!allowed.empty()) allowed += ", ";
    allowed += name;
  }
  return {miUnknownServerKind, {kindName, allowed}};
}

}  // namespace varkelo
