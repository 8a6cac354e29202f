// Quoted texts and hex bytes.
#include "sql/core/sql_literal.h"

#include "sql/core/sql_error.h"

namespace varkelo {

std::string HexBytesText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\\x";
  text.reserve(2 + bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

std::string SingleQuoted(std::string_view value, TBackslashBeforeBreak rule) {
  std::string literal;
  literal.reserve(value.size() + 2);
  literal += '\'';
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\0') throw ESqlError("A text value holds a zero byte, which no statement can carry");
    literal += c;
    if (c == '\'') {
      literal += '\'';
    } else if (c == '\\' && rule == bbLineContinuation && i + 1 < value.size() &&
               (value[i + 1] == '\r' || value[i + 1] == '\n')) {
      // This backslash is followed by another one, so it stays; the added one
      // and its line break are the continuation the server removes.
      literal += "\\\r\n";
    }
  }
  literal += '\'';
  return literal;
}

}  // namespace varkelo
