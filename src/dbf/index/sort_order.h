// Sort orders of index keys by language driver: each language driver ID has
// a collation, the binary order unless a sort table is registered under its
// name. Of the registered names only DBWINUS0 and DB932JP0 stand for the
// binary order; this program has no sort table for the others, so their
// collation is UNKNOWN_COLLATION and indexes in it are read but not kept.
#pragma once

#include <cstdint>
#include <string>

namespace varkelo {

using TCollation = std::int32_t;

inline constexpr TCollation BINARY_COLLATION = 0;
// The sort order cannot be settled: no table for it here.
inline constexpr TCollation UNKNOWN_COLLATION = -1;

TCollation GetCollationTable(std::uint8_t languageId);
// The name its collation is registered under; empty when none.
std::string CollationName(std::uint8_t languageId);

}  // namespace varkelo
