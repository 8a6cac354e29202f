/*
 * Little-endian writers and a file writer shared by the index builders. Put16 and Put32 write over
 * bytes that must already exist, PutAt grows the file with zero bytes first, and WriteIndexFile
 * truncates the file and writes the whole image.
 */
#include "support/index_file_bytes.h"

#include <fstream>

namespace varkelo::test {

// The file is not grown here, so bytes at `at` through `at + 1` (or `at + 3` for Put32) must
// already lie inside the string.
void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void PutAt(std::string& file, std::size_t at, const std::string& bytes) {
  // For example, putting 1024 bytes at 2048 into a 1024-byte file first resizes it to 3072, and
  // the gap between them is zero-filled.
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), '\0');
  file.replace(at, bytes.size(), bytes);
}

std::string WriteIndexFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace varkelo::test
