// One field descriptor of a table file's header as its bytes say it, in the
// layout of the table's version: what the table file then turns into a field
// definition.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dbf/core/xbase_version.h"

namespace varkelo {

// Visual FoxPro's hidden field that holds the null and length bits.
inline constexpr char kNullFlagsName[] = "_NULLFLAGS";

struct TFieldDescriptor {
  // Up to the first zero byte, its ASCII letters upper case (read in the
  // table's code page, so that no byte of another character changes).
  std::string Name;
  // The type letter as stored.
  std::uint8_t Type = 0;
  // With the high byte that FoxPro and Clipper keep in a character field's
  // decimal count already added.
  std::int32_t Length = 0;
  std::int32_t Decimals = 0;
  // The next autoincrement value, and whether the field autoincrements.
  std::uint32_t AutoInc = 0;
  bool AutoIncrements = false;
  // Visual FoxPro's flags.
  bool Nullable = false;
  bool System = false;
  bool Binary = false;
  // A varying-length field whose used length has a bit of its own.
  bool HasLengthBit = false;
  // A Clipper character field longer than dBase's 255 characters.
  bool ClipperCharacter = false;
};

// Reads a descriptor of the table's version, its name in the table's code
// page. clipperLengths says that the table keeps long character lengths the
// Clipper way.
TFieldDescriptor DecodeFieldDescriptor(std::span<const std::uint8_t> bytes, TXBaseVersion version,
                                       int codePage, bool clipperLengths);

}  // namespace varkelo
