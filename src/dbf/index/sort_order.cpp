#include "dbf/index/sort_order.h"

#include "codepage/language_driver.h"

namespace varkelo {

TCollation GetCollationTable(std::uint8_t languageId) {
  const std::string_view name = LanguageDriverInfo(languageId).CollationName;
  // Only these two registrations name the binary order; every other one
  // stands for a sort table this program does not have.
  if (name.empty() || name == "DBWINUS0" || name == "DB932JP0") return BINARY_COLLATION;
  return UNKNOWN_COLLATION;
}

std::string CollationName(std::uint8_t languageId) {
  return std::string(LanguageDriverInfo(languageId).CollationName);
}

}  // namespace varkelo
