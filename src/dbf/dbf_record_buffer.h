// Where a record buffer of TDbfTable keeps what the framework asks of it: the
// record's slot in the file (also its bookmark; -1 after a failed fetch), its
// bookmark flag, its position in the cursor's order, the record image as
// stored, the calculated-field area and one spare byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbf/core/dbf_common.h"

namespace varkelo {

inline constexpr std::size_t kPhysicalRecNoAt = 0;
inline constexpr std::size_t kBookmarkFlagAt = 4;
inline constexpr std::size_t kSequentialRecNoAt = 8;
inline constexpr std::size_t kRecordImageAt = 12;

inline constexpr std::uint8_t kDeletedFlag = '*';

inline std::int32_t LoadInt32(const std::uint8_t* at) {
  return LoadRaw<std::int32_t>(at);
}
inline void StoreInt32(std::uint8_t* at, std::int32_t value) {
  StoreRaw(at, value);
}

}  // namespace varkelo
