// Conversion of table text between code pages and to and from UTF-8: one
// converter for the whole program, through ICU, or through tables of our own
// for the dBase code pages ICU lacks (620 Mazovia, 895 and 867 Kamenický).
// A byte sequence that is no character of the code page is either
// substituted (display, export) or stops the conversion (text sent to a
// server, which must not store a mangled value).
//
// A code page without a converter here converts nothing: its text is taken
// as the form it has at the other end already. Between two code pages the
// bytes are kept. To UTF-8, bytes that are not UTF-8 are substituted
// (U+FFFD). From UTF-8 the text is kept when substituting; a conversion that
// must stop rather than guess passes ASCII alone, the one form every code
// page shares. Callers that must not take text of such a code page at all
// ask CodePageAvailable first.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct UConverter;

namespace varkelo {

// The code page of a source whose text is UTF-8 already.
inline constexpr int kUtf8CodePage = 65001;

// ICU's name for a Windows code page; empty when we know none.
std::string_view IcuConverterName(int codePage);

// True when text of the code page can be converted here: UTF-8 (65001), and
// the code pages of ICU's tables and of our own.
bool CodePageAvailable(int codePage);

// The code pages of the language driver tables, in ascending order.
std::span<const int> KnownCodePages();

// Well-formed UTF-8: no stray or overlong sequences, no surrogates.
bool IsValidUtf8(std::string_view text);
// No byte above 0x7F.
bool IsAscii(std::string_view text);

// Text of one code page in another, characters the target lacks as '?'.
// Equal code pages, and a code page without a converter, keep the bytes.
std::string TranslateString(int fromCodePage, int toCodePage, std::string_view source);

// The buffer form: `length` bytes of `source` (-1: up to its first zero byte)
// are converted into `dest`, which receives at most `length` bytes and no
// terminating zero; returns the number of bytes written. Source and
// destination may be the same buffer.
int TranslateString(int fromCodePage, int toCodePage, const char* source, char* dest, int length);

// What a byte sequence that is no character of the code page becomes.
enum TUnmappable { umSubstitute, umStop };

// UTF-8 text in a code page, refusing rather than substituting: empty when a
// character has no exact form there or the UTF-8 is malformed.
std::optional<std::string> Utf8ToCodePageExact(int codePage, std::string_view utf8);

// A converter between one code page and UTF-8, kept open for repeated use.
// Single-byte code pages go through a 256-entry table.
class TCodePageConverter {
 public:
  explicit TCodePageConverter(int codePage, TUnmappable unmappable = umSubstitute);
  ~TCodePageConverter();
  TCodePageConverter(const TCodePageConverter&) = delete;
  TCodePageConverter& operator=(const TCodePageConverter&) = delete;

  int CodePage() const { return FCodePage; }
  // Every byte below 0x80 is its own UTF-8 form, so ASCII text needs no conversion.
  bool KeepsAscii() const { return FAsciiSame; }
  // Appends the UTF-8 form of `text` to `out`. Under umStop false when part
  // of it is no character of the code page, or not ASCII in a code page
  // without a converter (`out` then holds an unspecified prefix); under
  // umSubstitute always true.
  bool AppendUtf8(std::string_view text, std::string& out);
  std::string ToUtf8(std::string_view text);
  // Characters the code page lacks become '?'.
  std::string FromUtf8(std::string_view utf8);
  // None when a character has no exact form in the code page (in one without
  // a converter: is not ASCII) or the UTF-8 is malformed.
  std::optional<std::string> FromUtf8Exact(std::string_view utf8);

 private:
  struct TConverterCloser {
    void operator()(UConverter* converter) const;
  };
  void FillByteTable(const std::u16string_view* upperHalf);
  bool AppendUtf8Direct(std::string_view text, std::string& out);

  int FCodePage;
  TUnmappable FUnmappable;
  // UTF-8 or a code page with a converter; the others convert nothing.
  bool FAvailable = true;
  std::unique_ptr<UConverter, TConverterCloser> FConverter;
  bool FSingleByte = false;
  bool FAsciiSame = true;
  // Single-byte code pages: the UTF-8 form of each byte, empty when unmapped.
  std::array<std::string, 256> FByteToUtf8;
  // Code pages of our own tables: the byte of each UTF-16 unit they map.
  std::map<char16_t, char> FUnitToByte;
  std::u16string FWide;
};

}  // namespace varkelo
