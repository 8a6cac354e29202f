// The MD5 digest (RFC 1321), for checksums that a database server computes
// the same way with its own md5(): comparing data, never protecting it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varkelo {

using TMd5Digest = std::array<std::uint8_t, 16>;

class TMd5 {
 public:
  TMd5();
  void Add(std::string_view bytes);
  // The digest of everything added; the object then starts over.
  TMd5Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 4> FState;
  std::array<std::uint8_t, 64> FBlock{};
  std::size_t FFilled = 0;
  std::uint64_t FLength = 0;
};

TMd5Digest Md5(std::string_view bytes);

// The digest in lower-case hexadecimal, as PostgreSQL's md5() gives it.
std::string Md5Hex(const TMd5Digest& digest);

}  // namespace varkelo
