// What the families build their literals from: a text in single quotes, and
// bytes as hex text. How a family spells its literals is its own (families/).
#pragma once

#include <string>
#include <string_view>

namespace varkelo {

// How a server reads a backslash just before a line break inside a quoted text.
enum TBackslashBeforeBreak {
  // As the backslash it is.
  bbKept,
  // As a line continuation, which drops the backslash and the break: such a
  // backslash is followed by a continuation of its own, so it stays.
  bbLineContinuation,
};

// The value enclosed in single quotes, every single quote doubled, read back
// exactly by a server that reads backslashes as `rule` says. Raises ESqlError
// for a zero byte, which would cut the statement.
std::string SingleQuoted(std::string_view value, TBackslashBeforeBreak rule);

// Bytes as "\x" and two lower-case hex digits a byte ("\x0aff"): what a
// column of text receives for bytes, and the hex input of byte columns.
std::string HexBytesText(std::string_view bytes);

}  // namespace varkelo
