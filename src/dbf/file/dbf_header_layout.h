// Where things lie in a table file's header: the parts that opening reads and
// that appending and autoincrementing write back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varkelo {

inline constexpr std::int32_t kMainHeaderSize = 32;
inline constexpr std::int32_t kDBase7HeaderSize = 68;
inline constexpr std::int32_t kDescriptorSize = 32;
inline constexpr std::int32_t kDBase7DescriptorSize = 48;
// The next autoincrement value inside a dBase 7 field descriptor.
inline constexpr std::int32_t kDBase7AutoIncAt = 42;

inline constexpr std::size_t kRecordCountAt = 4;

}  // namespace varkelo
