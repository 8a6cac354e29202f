// The tables the index and expression fuzz targets work over: a dBase IV
// table and a Visual FoxPro table whose fields are of the kinds keys name
// (character, numeric with and without decimals, date, logical; FoxPro's
// integer, date-time and double), three records of which one is flagged
// deleted. The byte at header offset 28 (production or structural index) is
// the caller's.
#pragma once

#include <cstdint>
#include <string>

namespace varkelo::fuzz {

std::string DbaseTableBytes(std::uint8_t indexFlag);
std::string VisualFoxProTableBytes(std::uint8_t indexFlag);

}  // namespace varkelo::fuzz
