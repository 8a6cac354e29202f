/*
 * Builds the message of a data-access error, putting the component name and " : " first when a
 * name is given, and throws it.
 */
#include "base/exceptions.h"

namespace varkelo {

void DatabaseError(const std::string& message, const std::string& componentName) {
  if (componentName.empty()) throw EDatabaseError(message);
  throw EDatabaseError(componentName + " : " + message);
}

}  // namespace varkelo
