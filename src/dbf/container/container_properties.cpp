// Reading the entries of a container object's property memo.
#include "dbf/container/container_properties.h"

#include <algorithm>
#include <array>

#include "data/kinds/messages.h"
#include "dbf/core/dbf_common.h"

namespace varkelo {
namespace {

// Each entry begins with a 4-byte little-endian length that counts the whole entry, header
// included; the id is the header's last byte.
constexpr std::size_t kEntryHeaderSize = 7;
constexpr std::size_t kIdAt = 6;

// Entries with other ids are stepped over but not kept.
constexpr std::array kKeptIds = {cpTablePath,    cpDefaultValue,        cpRelationChildTag,
                                 cpIndexKind,    cpRelationParentTable, cpRelationParentTag,
                                 cpPrimaryKeyTag};

constexpr std::string_view kEntryPastMemo =
    "Property entry at byte %s claims %s bytes, but the memo holds %s more.";
constexpr std::string_view kLengthCutShort =
    "Property entry at byte %s is cut short: the memo holds %s more bytes.";
constexpr std::string_view kEntryShorterThanHeader =
    "Property entry at byte %s claims %s bytes, less than its 7-byte header.";

bool IsKept(std::uint8_t id) {
  return std::find(kKeptIds.begin(), kKeptIds.end(), id) != kKeptIds.end();
}

// When the memo repeats an id, the first entry wins.
const TContainerProperty* FirstOf(const std::vector<TContainerProperty>& entries, std::uint8_t id) {
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [id](const TContainerProperty& entry) { return entry.Id == id; });
  return it == entries.end() ? nullptr : &*it;
}

}  // namespace

std::string TContainerProperties::Text(std::uint8_t id) const {
  const TContainerProperty* entry = FirstOf(Entries, id);
  if (entry == nullptr) return {};
  // The text ends at the value's first zero byte, if it has one; a missing entry gives empty text,
  // the same as an empty one.
  return entry->Value.substr(0, entry->Value.find('\0'));
}

std::optional<std::uint8_t> TContainerProperties::Byte(std::uint8_t id) const {
  const TContainerProperty* entry = FirstOf(Entries, id);
  // Only the value's first byte is read, and an entry with no value counts as absent.
  if (entry == nullptr || entry->Value.empty()) return std::nullopt;
  return static_cast<std::uint8_t>(entry->Value[0]);
}

TContainerProperties ParseContainerProperties(std::string_view memo) {
  TContainerProperties properties;
  std::size_t at = 0;
  while (at < memo.size()) {
    const std::size_t remaining = memo.size() - at;
    // Fewer than 4 bytes cannot hold a length, so the walk stops with a warning and keeps the
    // entries read so far.
    if (remaining < 4) {
      properties.Warning =
          FormatMessage(kLengthCutShort, {std::to_string(at), std::to_string(remaining)});
      break;
    }
    const std::uint32_t length = LoadU32LE(memo.data() + at);
    // An entry reaching past the memo's end stops the walk: a claim of 20 bytes with 12 left gives
    // a warning and no more entries.
    if (length > remaining) {
      properties.Warning = FormatMessage(
          kEntryPastMemo, {std::to_string(at), std::to_string(length), std::to_string(remaining)});
      break;
    }
    // This check also keeps the walk moving: at always advances by at least 7, so a zero length
    // cannot stall it.
    if (length < kEntryHeaderSize) {
      properties.Warning =
          FormatMessage(kEntryShorterThanHeader, {std::to_string(at), std::to_string(length)});
      break;
    }
    const auto id = static_cast<std::uint8_t>(memo[at + kIdAt]);
    if (IsKept(id))
      properties.Entries.push_back(
          {id, std::string(memo.substr(at + kEntryHeaderSize, length - kEntryHeaderSize))});
    at += length;
  }
  return properties;
}

}  // namespace varkelo
