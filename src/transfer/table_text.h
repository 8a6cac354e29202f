// Text of the source table in UTF-8, the connection's client encoding. Unlike
// the display conversions, nothing is substituted: a byte sequence that is no
// character of the table's code page is reported, so the run can stop instead
// of storing a mangled value.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace varkelo {

// The code page of a source whose text is UTF-8 already.
inline constexpr int kUtf8CodePage = 65001;

// Well-formed UTF-8: no stray or overlong sequences, no surrogates.
bool IsValidUtf8(std::string_view text);
// No byte above 0x7F.
bool IsAscii(std::string_view text);

class TTableText {
 public:
  // Raises ETransferError when the code page cannot be converted here.
  explicit TTableText(int codePage);
  ~TTableText();
  TTableText(const TTableText&) = delete;
  TTableText& operator=(const TTableText&) = delete;

  int CodePage() const { return FCodePage; }
  // Appends the UTF-8 form of `text` to `out`; false when part of it is no
  // character of the code page (`out` then holds an unspecified prefix).
  bool AppendUtf8(std::string_view text, std::string& out);
  // Replaces `text` by its UTF-8 form; false (and `text` unspecified) as above.
  bool ToUtf8(std::string& text);

 private:
  struct TConverterCloser {
    void operator()(UConverter* converter) const;
  };

  int FCodePage;
  std::unique_ptr<UConverter, TConverterCloser> FConverter;
  bool FSingleByte = false;
  // Single-byte code pages: the UTF-8 form of each byte, empty when unmapped
  // (no byte maps to nothing).
  std::array<std::string, 256> FByteToUtf8;
  // Every byte below 0x80 is its own UTF-8 form.
  bool FAsciiSame = true;
  std::u16string FWide;
  std::string FScratch;
};

}  // namespace varkelo
