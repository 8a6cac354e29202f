// Text of the source table in UTF-8, the connection's client encoding.
// Unlike the display conversions, nothing is substituted: a byte sequence
// that is no character of the table's code page is reported, so the run can
// stop instead of storing a mangled value.
#pragma once

#include <string>
#include <string_view>

#include "codepage/code_page.h"

namespace varkelo {

class TTableText {
 public:
  // Raises ETransferError when the code page cannot be converted here.
  explicit TTableText(int codePage);

  int CodePage() const { return FConverter.CodePage(); }
  // ASCII text is its own UTF-8 form.
  bool KeepsAscii() const { return FConverter.KeepsAscii(); }
  // Appends the UTF-8 form of `text` to `out`; false when part of it is no
  // character of the code page (`out` then holds an unspecified prefix).
  bool AppendUtf8(std::string_view text, std::string& out) {
    return FConverter.AppendUtf8(text, out);
  }
  // Replaces `text` by its UTF-8 form; false (and `text` unspecified) as above.
  bool ToUtf8(std::string& text);

 private:
  TCodePageConverter FConverter;
  std::string FScratch;
};

}  // namespace varkelo
