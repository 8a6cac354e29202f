// Where things lie in a 512-byte node of a FoxPro compact index: attributes,
// key count and siblings for every node; an interior node's entries from
// byte 12; a leaf's free space, masks, bit widths and entry size, then its
// entries from byte 24. Record numbers and child offsets of interior entries
// are big-endian, everything else little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varkelo {

inline constexpr std::size_t kCdxAttributesAt = 0;
inline constexpr std::uint16_t kCdxRootAttribute = 1;
inline constexpr std::uint16_t kCdxLeafAttribute = 2;
inline constexpr std::size_t kCdxKeyCountAt = 2;
inline constexpr std::size_t kCdxLeftSiblingAt = 4;
inline constexpr std::size_t kCdxRightSiblingAt = 8;
inline constexpr std::size_t kCdxInteriorEntriesAt = 12;

inline constexpr std::size_t kCdxFreeSpaceAt = 12;
inline constexpr std::size_t kCdxRecNoMaskAt = 14;
inline constexpr std::size_t kCdxDuplicateMaskAt = 18;
inline constexpr std::size_t kCdxTrailingMaskAt = 19;
inline constexpr std::size_t kCdxRecNoBitsAt = 20;
inline constexpr std::size_t kCdxDuplicateBitsAt = 21;
inline constexpr std::size_t kCdxTrailingBitsAt = 22;
inline constexpr std::size_t kCdxEntryBytesAt = 23;
inline constexpr std::size_t kCdxLeafEntriesAt = 24;

// Interior entries' record numbers and child offsets (reading them:
// LoadU32BE of dbf_common.h).
inline void StoreU32BE(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace varkelo
