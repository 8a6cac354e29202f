// The property list a database container keeps for each of its objects (the
// PROPERTY memo of a .dbc row): a run of entries, each a 4-byte little-endian
// length that counts the entry's own 7-byte header, two bytes, a one-byte
// property id and the value. Text values end with a zero byte. Only the ids
// a migration needs are kept; the others are skipped by their length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

enum TContainerPropertyId : std::uint8_t {
  cpTablePath = 0x01,
  cpDefaultValue = 0x0B,
  cpRelationChildTag = 0x0D,
  // One byte: 1 for a primary or candidate key, 0 for a regular index.
  cpIndexKind = 0x11,
  cpRelationParentTable = 0x12,
  cpRelationParentTag = 0x13,
  cpPrimaryKeyTag = 0x14,
};

struct TContainerProperty {
  std::uint8_t Id = 0;
  // The bytes after the entry's header, as stored.
  std::string Value;
};

struct TContainerProperties {
  std::vector<TContainerProperty> Entries;
  // Why the list ended before the end of the memo; empty when it did not.
  std::string Warning;

  // The first value of that id up to its zero byte; empty when there is none.
  std::string Text(std::uint8_t id) const;
  // The first byte of the first value of that id; none when absent or empty.
  std::optional<std::uint8_t> Byte(std::uint8_t id) const;
};

// Never raises: an entry whose length runs past the memo, or is shorter than
// its header, ends the list with a warning, keeping the entries before it.
TContainerProperties ParseContainerProperties(std::string_view memo);

}  // namespace varkelo
