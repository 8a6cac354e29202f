#include "dbf/index/cdx_tag_header.h"

#include <algorithm>
#include <string_view>

#include "dbf/core/dbf_common.h"

namespace varkelo {

namespace {

constexpr std::size_t kRootAt = 0;
constexpr std::size_t kKeyLengthAt = 12;
constexpr std::size_t kOptionsAt = 14;
constexpr std::size_t kOrderAt = 502;
constexpr std::size_t kExpressionPoolAt = 512;

constexpr std::uint8_t kUniqueOption = 1;
constexpr std::uint8_t kCandidateOption = 4;
constexpr std::uint8_t kForOption = 8;
constexpr std::uint8_t kCompactOption = 32;
constexpr std::uint8_t kCompoundOption = 64;

// The text from `at` up to its zero byte (or the end of the pool); `at`
// moves past the zero byte.
std::string PoolText(std::span<const std::uint8_t, kCdxTagHeaderSize> bytes, std::size_t& at) {
  const auto* begin = reinterpret_cast<const char*>(bytes.data()) + at;
  const auto* end = reinterpret_cast<const char*>(bytes.data()) + bytes.size();
  const auto* zero = std::find(begin, end, '\0');
  at += static_cast<std::size_t>(zero - begin) + (zero != end ? 1 : 0);
  return std::string(begin, zero);
}

}  // namespace

std::optional<TCdxTagHeader> ReadCdxTagHeader(
    std::span<const std::uint8_t, kCdxTagHeaderSize> bytes) {
  const std::uint8_t options = bytes[kOptionsAt];
  TCdxTagHeader header;
  header.KeyLength = LoadU16LE(&bytes[kKeyLengthAt]);
  if ((options & kCompactOption) == 0 || header.KeyLength < 1 ||
      header.KeyLength > kMaxCdxKeyLength)
    return std::nullopt;
  header.Root = LoadU32LE(&bytes[kRootAt]);
  header.Unique = (options & kUniqueOption) != 0;
  header.Candidate = (options & kCandidateOption) != 0;
  header.Compound = (options & kCompoundOption) != 0;
  header.Descending = LoadU16LE(&bytes[kOrderAt]) != 0;
  std::size_t at = kExpressionPoolAt;
  header.Expression = PoolText(bytes, at);
  if ((options & kForOption) != 0) header.ForExpression = PoolText(bytes, at);
  return header;
}

}  // namespace varkelo
