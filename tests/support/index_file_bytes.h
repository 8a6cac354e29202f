// What the index file builders share: little-endian numbers put in place in
// a page, bytes put at an offset of a file that grows to hold them, and the
// built file written out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varkelo::test {

void Put16(std::string& bytes, std::size_t at, std::uint16_t value);
void Put32(std::string& bytes, std::size_t at, std::uint32_t value);
void PutAt(std::string& file, std::size_t at, const std::string& bytes);
// Writes the bytes to the path, replacing what was there; returns the path.
std::string WriteIndexFile(const std::string& path, const std::string& bytes);

}  // namespace varkelo::test
