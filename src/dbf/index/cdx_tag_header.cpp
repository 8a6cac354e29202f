/*
 * Converts between the 1,024-byte header of a compact-index tag and TCdxTagHeader.
 * ReadCdxTagHeader rejects a header without the compact bit or with a bad key length before
 * filling the struct. It then takes the key expression and, when the FOR bit is set, the FOR
 * clause from the pool at byte 512. WriteCdxTagHeader builds a fresh zeroed header and sets the
 * option bits from the flags. It packs both texts into the pool, cutting what does not fit, and
 * stores their lengths just before the pool.
 */
#include "dbf/index/cdx_tag_header.h"

#include <algorithm>
#include <string_view>

#include "dbf/core/dbf_common.h"

namespace varkelo {

namespace {

constexpr std::size_t kRootAt = 0;
constexpr std::size_t kFreeListAt = 4;
constexpr std::size_t kKeyLengthAt = 12;
constexpr std::size_t kOptionsAt = 14;
constexpr std::size_t kSignatureAt = 15;
constexpr std::size_t kOrderAt = 502;
constexpr std::size_t kPoolLengthAt = 504;
constexpr std::size_t kForLengthAt = 506;
constexpr std::size_t kKeyExpressionLengthAt = 510;
constexpr std::size_t kExpressionPoolAt = 512;

// Option bits of the byte at kOptionsAt; several may be set together.
constexpr std::uint8_t kUniqueOption = 1;
constexpr std::uint8_t kCandidateOption = 4;
constexpr std::uint8_t kForOption = 8;
constexpr std::uint8_t kCompactOption = 32;
constexpr std::uint8_t kCompoundOption = 64;
// Set, with compound, on the directory of a structural file.
constexpr std::uint8_t kStructuralOption = 128;

// The text from `at` up to its zero byte (or the end of the pool); `at`
// moves past the zero byte.
std::string PoolText(std::span<const std::uint8_t, kCdxTagHeaderSize> bytes, std::size_t& at) {
  const auto* begin = reinterpret_cast<const char*>(bytes.data()) + at;
  const auto* end = reinterpret_cast<const char*>(bytes.data()) + bytes.size();
  const auto* zero = std::find(begin, end, '\0');
  // Moves past the text and its zero byte. When no zero byte remains, `at` stops at the pool's
  // end, so a following call returns an empty string.
  at += static_cast<std::size_t>(zero - begin) + (zero != end ? 1 : 0);
  return std::string(begin, zero);
}

}  // namespace

std::optional<TCdxTagHeader> ReadCdxTagHeader(
    std::span<const std::uint8_t, kCdxTagHeaderSize> bytes) {
  const std::uint8_t options = bytes[kOptionsAt];
  TCdxTagHeader header;
  header.KeyLength = LoadU16LE(&bytes[kKeyLengthAt]);
  // A key length of 0 or above 240, or a missing compact bit, gives no header at all.
  if ((options & kCompactOption) == 0 || header.KeyLength < 1 ||
      header.KeyLength > kMaxCdxKeyLength)
    return std::nullopt;
  header.Root = LoadU32LE(&bytes[kRootAt]);
  header.Unique = (options & kUniqueOption) != 0;
  header.Candidate = (options & kCandidateOption) != 0;
  header.Compound = (options & kCompoundOption) != 0;
  // Any nonzero order word means descending.
  header.Descending = LoadU16LE(&bytes[kOrderAt]) != 0;
  std::size_t at = kExpressionPoolAt;
  header.Expression = PoolText(bytes, at);
  // The FOR clause starts right after the key expression's zero byte. Without the FOR bit it stays
  // empty whatever text follows.
  if ((options & kForOption) != 0) header.ForExpression = PoolText(bytes, at);
  return header;
}

std::array<std::uint8_t, kCdxTagHeaderSize> WriteCdxTagHeader(const TCdxTagHeader& header) {
  std::array<std::uint8_t, kCdxTagHeaderSize> bytes{};
  StoreU32LE(&bytes[kRootAt], header.Root);
  // All ones in the free-list word marks that the tag has no free nodes.
  StoreU32LE(&bytes[kFreeListAt], 0xFFFFFFFFu);
  StoreU16LE(&bytes[kKeyLengthAt], static_cast<std::uint16_t>(header.KeyLength));
  std::uint8_t options = kCompactOption;
  if (header.Unique) options |= kUniqueOption;
  if (header.Candidate) options |= kCandidateOption;
  if (!header.ForExpression.empty()) options |= kForOption;
  // A compound header also gets the structural bit; reading it back ignores that bit.
  if (header.Compound) options |= kCompoundOption | kStructuralOption;
  bytes[kOptionsAt] = options;
  bytes[kSignatureAt] = 1;
  StoreU16LE(&bytes[kOrderAt], header.Descending ? 1 : 0);
  // The pool holds both texts; what does not fit is cut.
  const std::size_t room = kCdxTagHeaderSize - kExpressionPoolAt;
  // The pool has 512 bytes, two of them kept for the zero bytes. A 600-byte expression is cut to
  // 510 and leaves the FOR clause 0 bytes. A 100-byte expression leaves it up to 410.
  const std::size_t keyLength = std::min(header.Expression.size(), room - 2);
  const std::size_t forLength = std::min(header.ForExpression.size(), room - 2 - keyLength);
  std::copy_n(header.Expression.begin(), keyLength, bytes.begin() + kExpressionPoolAt);
  // The FOR text starts one byte past the expression. The zeroed byte left between them ends the
  // expression, and the zeroed array ends the FOR text too.
  std::copy_n(header.ForExpression.begin(), forLength,
              bytes.begin() + static_cast<std::ptrdiff_t>(kExpressionPoolAt + keyLength + 1));
  // Stored lengths count each text's zero byte, and the pool length is their sum. A 10-byte
  // expression with a 5-byte clause gives 11, 6 and 17.
  StoreU16LE(&bytes[kKeyExpressionLengthAt], static_cast<std::uint16_t>(keyLength + 1));
  StoreU16LE(&bytes[kForLengthAt], static_cast<std::uint16_t>(forLength + 1));
  StoreU16LE(&bytes[kPoolLengthAt], static_cast<std::uint16_t>(keyLength + forLength + 2));
  return bytes;
}

}  // namespace varkelo
