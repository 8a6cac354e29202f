// MD5 as RFC 1321 specifies it: 64-byte blocks, four rounds of sixteen steps.
#include "base/md5.h"

#include <cstring>
#include <utility>

namespace varkelo {

namespace {

constexpr std::array<std::uint32_t, 4> kInitialState = {0x67452301u, 0xefcdab89u, 0x98badcfeu,
                                                        0x10325476u};

// The shift of each step, four per round.
constexpr std::uint32_t kShifts[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// floor(abs(sin(i + 1)) * 2^32) for each step i.
constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::uint32_t RotateLeft(std::uint32_t value, std::uint32_t count) {
  // The shifts are 4..23, so count is never 0 or 32 and both shifts stay within 32 bits.
  return (value << count) | (value >> (32 - count));
}

// One step: the words of the state rotate, a taking the place of b.
template <std::size_t Step>
inline void StepOf(std::uint32_t (&state)[4], const std::uint32_t (&words)[16]) {
  constexpr std::size_t round = Step / 16;
  // Round 0 takes the words in order. Round 1 takes (5i+1) mod 16, so step 16 reads word 1 and
  // step 17 reads word 6. Rounds 2 and 3 use their own strides.
  constexpr std::size_t word = round == 0   ? Step
                               : round == 1 ? (5 * Step + 1) % 16
                               : round == 2 ? (3 * Step + 5) % 16
                                            : (7 * Step) % 16;
  // The state's words a, b, c, d as this step sees them.
  std::uint32_t& a = state[(64 - Step) % 4];
  // Shifting the indices rotates the roles without moving data. At step 0, a..d are state[0..3];
  // at step 1 they are state[3], [0], [1], [2], so the a just written becomes the next step's b.
  // After 64 steps the roles are back where they began.
  const std::uint32_t b = state[(65 - Step) % 4];
  const std::uint32_t c = state[(66 - Step) % 4];
  const std::uint32_t d = state[(67 - Step) % 4];
  std::uint32_t mix = 0;
  if constexpr (round == 0)
    mix = (b & c) | (~b & d);
  else if constexpr (round == 1)
    mix = (d & b) | (~d & c);
  else if constexpr (round == 2)
    mix = b ^ c ^ d;
  else
    mix = c ^ (b | ~d);
  // Only a is written, and the result is modulo 2^32.
  a = b + RotateLeft(a + mix + kSines[Step] + words[word], kShifts[round][Step % 4]);
}

}  // namespace

TMd5::TMd5() : FState(kInitialState) {}

void TMd5::Compress(const std::uint8_t* block) {
  std::uint32_t words[16];
  for (int i = 0; i < 16; ++i)
    words[i] = static_cast<std::uint32_t>(block[4 * i]) |
               static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  std::uint32_t state[4] = {FState[0], FState[1], FState[2], FState[3]};
  // Every step unrolled, its round, word and shift known when compiled.
  [&]<std::size_t... Step>(std::index_sequence<Step...>) {
    (StepOf<Step>(state, words), ...);
  }
  (std::make_index_sequence<64>());
  // Each word of the block's result is added modulo 2^32 to the state before the block.
  for (int i = 0; i < 4; ++i) FState[i] += state[i];
}

void TMd5::Add(std::string_view bytes) {
  // Counts every byte given to Add. Finish reads this count before its own padding passes through
  // Add.
  FLength += bytes.size();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t left = bytes.size();
  // A partly filled block is completed first; if the input is too short to complete it, Add
  // returns early.
  if (FFilled > 0) {
    const std::size_t taken = std::min(left, FBlock.size() - FFilled);
    std::memcpy(FBlock.data() + FFilled, data, taken);
    FFilled += taken;
    data += taken;
    left -= taken;
    if (FFilled < FBlock.size()) return;
    Compress(FBlock.data());
    FFilled = 0;
  }
  // Whole blocks are compressed straight from the input, without copying.
  for (; left >= FBlock.size(); data += FBlock.size(), left -= FBlock.size()) Compress(data);
  // The remainder, fewer than 64 bytes, waits in FBlock for the next Add or Finish.
  std::memcpy(FBlock.data(), data, left);
  FFilled = left;
}

TMd5Digest TMd5::Finish() {
  // The bit length is taken before padding and is kept modulo 2^64.
  const std::uint64_t bits = FLength * 8;
  // A one bit, zeros up to 56 bytes in the last block, then the length in bits.
  static constexpr char kPadding[64] = {'\x80'};
  // Padding brings the data to 56 bytes past a block boundary. With 10 bytes filled, 46 are added;
  // with 60 filled, 60 are added, reaching 120. The 8 length bytes then end the data exactly on a
  // block.
  const std::size_t padding = FFilled < 56 ? 56 - FFilled : 120 - FFilled;
  Add(std::string_view(kPadding, padding));
  char length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<char>(bits >> (8 * i));
  Add(std::string_view(length, sizeof length));
  TMd5Digest digest;
  // The digest is the four state words written low byte first.
  for (int i = 0; i < 16; ++i)
    digest[i] = static_cast<std::uint8_t>(FState[i / 4] >> (8 * (i % 4)));
  *this = TMd5();
  return digest;
}

TMd5Digest Md5(std::string_view bytes) {
  TMd5 md5;
  md5.Add(bytes);
  return md5.Finish();
}

std::string Md5Hex(const TMd5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    // Two lowercase hex digits per byte, high nibble first.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}

}  // namespace varkelo
