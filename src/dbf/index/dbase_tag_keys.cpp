/*
 * Builds one record's stored key for a dBase tag. For the decimal and double forms the key
 * expression's raw result is read as a number. For the character form it is taken as text padded
 * with blanks. Text gives the readable form of either.
 */
#include "dbf/index/dbase_tag_keys.h"

#include <cstring>

#include "dbf/index/tag_key_parts.h"

namespace varkelo {

bool TDbaseTagKeys::Holds(std::span<const std::uint8_t> record) {
  return ForClauseHolds(FFor, record);
}

double TDbaseTagKeys::Number(const char* value) const {
  if (value == nullptr) return 0;
  switch (FKey.GetResultType()) {
    case etInteger: {
      std::int32_t v = 0;
      std::memcpy(&v, value, sizeof v);
      return v;
    }
    case etLargeInt: {
      std::int64_t v = 0;
      std::memcpy(&v, value, sizeof v);
      return static_cast<double>(v);
    }
    case etFloat: {
      double v = 0;
      std::memcpy(&v, value, sizeof v);
      return v;
    }
    case etDateTime: {
      double v = 0;
      std::memcpy(&v, value, sizeof v);
      // No date stays 0, before every date.
      return v == 0 ? 0 : v + kJulianDayOfZero;
    }
    case etBoolean:
      return *value != 0 ? 1 : 0;
    default:
      return 0;
  }
}

std::string TDbaseTagKeys::Key(std::span<const std::uint8_t> record) {
  const char* value = FKey.ExtractFromBuffer(record);
  switch (FForm) {
    case kfDecimal:
      return DecimalKey(Number(value));
    case kfDouble:
      return DoubleKey(Number(value));
    case kfCharacter:
      break;
  }
  std::string key;
  // Only string and boolean results give text; any other type starts empty and becomes all blanks.
  if (FKey.GetResultType() == etString)
    key = std::string(FKey.ResultText());
  else if (FKey.GetResultType() == etBoolean)
    key = value != nullptr && *value != 0 ? "T" : "F";
  // Pads with blanks to the tag's key length and cuts anything longer.
  key.resize(static_cast<std::size_t>(FKeyLength), ' ');
  return key;
}

std::string TDbaseTagKeys::Text(std::span<const std::uint8_t> record) {
  if (FForm == kfCharacter) return CharacterKeyText(Key(record));
  return NumberKeyText(Number(FKey.ExtractFromBuffer(record)));
}

}  // namespace varkelo
