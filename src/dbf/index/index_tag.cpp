/*
 * Reads one tag-table entry: a 32-bit little-endian header block, then a name of the layout's
 * fixed width, cut at its first 0 byte.
 */
#include "dbf/index/index_tag.h"

#include <algorithm>

#include "dbf/core/dbf_common.h"

namespace varkelo {

bool TIndexTag::Read(std::span<const std::uint8_t> header, std::size_t offset) {
  // Written as a difference so that a huge offset cannot overflow the sum.
  if (offset > header.size() || header.size() - offset < EntryBytes()) return false;
  const std::uint8_t* entry = header.data() + offset;
  FHeaderPageNo = static_cast<std::int32_t>(LoadU32LE(entry));
  const auto* name = reinterpret_cast<const char*>(entry + 4);
  FTagName.assign(name, std::find(name, name + FNameSize, '\0'));
  return true;
}

}  // namespace varkelo
