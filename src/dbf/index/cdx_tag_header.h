// The 1,024-byte header of one tag of a FoxPro compound index (TCdxTagHeader):
// root node offset, key length, options (unique, candidate, FOR clause,
// compact, compound), ascending or descending order, and the key expression
// and FOR clause, each ended by a zero byte, in the pool from byte 512.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varkelo {

inline constexpr std::size_t kCdxTagHeaderSize = 1024;
// The longest key a FoxPro compact index holds.
inline constexpr int kMaxCdxKeyLength = 240;

struct TCdxTagHeader {
  std::uint32_t Root = 0;
  int KeyLength = 0;
  bool Unique = false;
  // Visual FoxPro's primary and candidate keys: no two records share a key.
  bool Candidate = false;
  // The header of a compound file's directory tag.
  bool Compound = false;
  bool Descending = false;
  std::string Expression;
  // Empty when the tag has no FOR clause.
  std::string ForExpression;
};

// The key length of a compound file's directory tag, whose keys are tag names.
inline constexpr int kCdxTagNameLength = 10;

// Empty when the header is not that of a compact index or its key length is
// outside 1 to 240.
std::optional<TCdxTagHeader> ReadCdxTagHeader(
    std::span<const std::uint8_t, kCdxTagHeaderSize> bytes);

// The header as a compact index keeps it: no free list, the expressions in
// the pool (each ended by a zero byte) with their lengths.
std::array<std::uint8_t, kCdxTagHeaderSize> WriteCdxTagHeader(const TCdxTagHeader& header);

}  // namespace varkelo
