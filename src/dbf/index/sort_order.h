// Sort orders of index keys by language driver: each language driver ID has
// a collation, the binary order unless a sort table is registered for it. No
// sort table is registered here (keys are not compared while a table is only
// read), so every ID sorts in binary order.
#pragma once

#include <cstdint>

namespace varkelo {

using TCollation = std::int32_t;

inline constexpr TCollation BINARY_COLLATION = 0;
// A marker no registration uses: the sort order cannot be settled.
inline constexpr TCollation UNKNOWN_COLLATION = -1;

TCollation GetCollationTable(std::uint8_t languageId);

}  // namespace varkelo
