// Where things lie in a table file's header: the fixed part, the field
// descriptors behind it, and behind those dBase 7's field properties or
// Visual FoxPro's container backlink. Opening
// reads these places; appending, autoincrementing and closing write some of
// them back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varkelo {

// The fixed part.
inline constexpr std::int32_t kMainHeaderSize = 32;
inline constexpr std::int32_t kDBase7HeaderSize = 68;
inline constexpr std::size_t kVersionAt = 0;
// The last update: year - 1900, month, day, one byte each.
inline constexpr std::size_t kLastUpdateAt = 1;
inline constexpr std::size_t kRecordCountAt = 4;
inline constexpr std::size_t kHeaderLengthAt = 8;
inline constexpr std::size_t kRecordLengthAt = 10;
inline constexpr std::size_t kProductionIndexAt = 28;
// FoxPro's flags at the same byte: the table has a structural .cdx.
inline constexpr std::uint8_t kStructuralIndexFlag = 0x01;
inline constexpr std::size_t kLanguageIdAt = 29;
// dBase 7 and Visual FoxPro: the language driver's name, up to the first zero.
inline constexpr std::size_t kLanguageNameAt = 32;
inline constexpr std::size_t kLanguageNameSize = 32;

// The field descriptors, one per field, ended by a terminator byte.
inline constexpr std::int32_t kDescriptorSize = 32;
inline constexpr std::int32_t kDBase7DescriptorSize = 48;
inline constexpr std::uint8_t kDescriptorTerminator = 0x0D;

// The places a descriptor of each size keeps its name (zero-padded), type
// letter, length and decimal count.
struct TDescriptorLayout {
  std::size_t NameWidth;
  std::size_t TypeAt;
  std::size_t LengthAt;
  std::size_t DecimalsAt;
};
inline constexpr TDescriptorLayout kDescriptorLayout{11, 11, 16, 17};
inline constexpr TDescriptorLayout kDBase7DescriptorLayout{32, 32, 33, 34};

// Visual FoxPro descriptors: the flags (system, nullable, binary, autoincrement) and
// the next autoincrement value.
inline constexpr std::size_t kFoxProFlagsAt = 18;
inline constexpr std::size_t kFoxProAutoIncAt = 19;
// The next autoincrement value inside a dBase 7 field descriptor.
inline constexpr std::int32_t kDBase7AutoIncAt = 42;

// Visual FoxPro: behind the descriptors' terminator, the path of the
// database container the table belongs to, zero-padded.
inline constexpr std::int32_t kBacklinkSize = 263;

// dBase 7 field properties: a head (entry count, offset of the first entry
// from the head), then entries that point at their data, also from the head.
inline constexpr std::int32_t kPropertiesHeaderSize = 16;
inline constexpr std::size_t kPropertyCountAt = 0;
inline constexpr std::size_t kFirstPropertyAt = 2;
inline constexpr std::int32_t kPropertyEntrySize = 15;
inline constexpr std::size_t kPropertyFieldNoAt = 2;
inline constexpr std::size_t kPropertyKindAt = 4;
inline constexpr std::size_t kPropertyDataAt = 11;
inline constexpr std::size_t kPropertyLengthAt = 13;

}  // namespace varkelo
