#include "dbf/index/cdx_keys.h"

#include <bit>
#include <cstring>

#include "dbf/expr/table_field_access.h"
#include "dbf/fields/field_def.h"
#include "dbf/index/dbase_keys.h"
#include "dbf/index/tag_key_parts.h"

namespace varkelo {

namespace {

constexpr std::uint32_t kSign32 = 0x80000000u;
constexpr std::uint64_t kSign64 = 0x8000000000000000u;

std::string BigEndian(std::uint64_t value, int bytes) {
  std::string key(static_cast<std::size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i)
    key[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
  return key;
}

template <typename T>
T ValueAt(const char* value) {
  T v{};
  if (value != nullptr) std::memcpy(&v, value, sizeof v);
  return v;
}

// The native type of a key that is one field alone; 0 for any other key.
char LoneFieldType(const TTableFieldAccess& table, std::string expression) {
  while (!expression.empty() && expression.back() == ' ') expression.pop_back();
  while (!expression.empty() && expression.front() == ' ') expression.erase(0, 1);
  const TDbfFieldDef* def = table.GetFieldInfo(expression);
  return def != nullptr ? static_cast<char>(def->NativeFieldType()) : '\0';
}

}  // namespace

std::string CdxIntegerKey(std::int32_t value) {
  return BigEndian(static_cast<std::uint32_t>(value) ^ kSign32, 4);
}

std::string CdxDoubleKey(double value) {
  // Minus zero sorts with zero.
  const auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
  return BigEndian((bits & kSign64) != 0 ? ~bits : bits ^ kSign64, 8);
}

std::optional<TCdxKeyForm> CdxKeyFormOf(const TDbfIndexParser& key, const TTableFieldAccess& table,
                                        const std::string& expression, std::int32_t keyLength) {
  const char lone = LoneFieldType(table, expression);
  switch (key.GetResultType()) {
    case etString:
      return keyLength == key.KeyLength() ? std::optional(cfCharacter) : std::nullopt;
    case etInteger:
      if (keyLength == 4 && lone == 'I') return cfInteger;
      return keyLength == 8 ? std::optional(cfDouble) : std::nullopt;
    case etFloat:
      return keyLength == 8 && lone != 'Y' ? std::optional(cfDouble) : std::nullopt;
    case etDateTime:
      return keyLength == 8 && lone == 'D' ? std::optional(cfDouble) : std::nullopt;
    default:
      return std::nullopt;
  }
}

bool TCdxTagKeys::Holds(std::span<const std::uint8_t> record) {
  return ForClauseHolds(FFor, record);
}

double TCdxTagKeys::Number(const char* value) const {
  switch (FKey.GetResultType()) {
    case etInteger:
      return ValueAt<std::int32_t>(value);
    case etFloat:
      return ValueAt<double>(value);
    case etDateTime: {
      const auto days = ValueAt<double>(value);
      // No date stays 0, before every date.
      return days == 0 ? 0 : days + kJulianDayOfZero;
    }
    default:
      return 0;
  }
}

std::string TCdxTagKeys::Key(std::span<const std::uint8_t> record) {
  const char* value = FKey.ExtractFromBuffer(record);
  switch (FForm) {
    case cfInteger:
      return CdxIntegerKey(ValueAt<std::int32_t>(value));
    case cfDouble:
      return CdxDoubleKey(Number(value));
    case cfCharacter:
      break;
  }
  std::string key(FKey.ResultText());
  key.resize(static_cast<std::size_t>(FKeyLength), ' ');
  return key;
}

std::string TCdxTagKeys::Text(std::span<const std::uint8_t> record) {
  if (FForm == cfCharacter) return CharacterKeyText(Key(record));
  return NumberKeyText(Number(FKey.ExtractFromBuffer(record)));
}

}  // namespace varkelo
