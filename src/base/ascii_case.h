// Letter case by ASCII alone: a..z and A..Z change, every other byte stays.
// Field names, format letters, file names and SQL words are folded this way:
// they come in any code page (or UTF-8), whose bytes above 0x7F a case table
// of one code page would damage, and the C library's folding follows the
// process locale. The ANSI (1252) folding of text is another rule (same_text.h).
#pragma once

#include <string>
#include <string_view>

namespace varkelo {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiUpperCase(std::string_view text);
std::string AsciiLowerCase(std::string_view text);

// Equal but for the letter case of a..z.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace varkelo
