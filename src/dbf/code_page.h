// Conversion of table text between Windows code pages and to and from UTF-8,
// through ICU converters. Characters a target lacks become '?', except in the
// exact conversion that typed text takes into a table, which refuses them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct UConverter;

namespace varkelo {

// ICU's name for a Windows code page; empty when we know none.
std::string_view IcuConverterName(int codePage);

// True when an ICU converter for the code page opens on this system.
bool CodePageAvailable(int codePage);

// The code pages of the language driver tables, in ascending order.
std::span<const int> KnownCodePages();

// Text of one code page in another. Equal code pages copy the bytes; a code
// page without a converter leaves the text as it is.
std::string TranslateString(int fromCodePage, int toCodePage, std::string_view source);

// The buffer form: `length` bytes of `source` (-1: up to its first zero byte)
// are converted into `dest`, which receives at most `length` bytes and no
// terminating zero; returns the number of bytes written. Source and
// destination may be the same buffer.
int TranslateString(int fromCodePage, int toCodePage, const char* source, char* dest, int length);

// UTF-8 text in a code page, refusing rather than substituting: empty when a
// character has no exact form there, the UTF-8 is malformed or the code page
// has no converter.
std::optional<std::string> Utf8ToCodePageExact(int codePage, std::string_view utf8);

// A converter between one code page and UTF-8, kept open for repeated use.
// Single-byte code pages go through a 256-entry table.
class TCodePageConverter {
 public:
  // Throws EConvertError when the code page has no converter.
  explicit TCodePageConverter(int codePage);
  ~TCodePageConverter();
  TCodePageConverter(const TCodePageConverter&) = delete;
  TCodePageConverter& operator=(const TCodePageConverter&) = delete;

  int CodePage() const { return FCodePage; }
  // Appends the UTF-8 form of `text` to `out`.
  void AppendUtf8(std::string_view text, std::string& out);
  std::string ToUtf8(std::string_view text);
  std::string FromUtf8(std::string_view utf8);

 private:
  struct TConverterCloser {
    void operator()(UConverter* converter) const;
  };

  int FCodePage;
  std::unique_ptr<UConverter, TConverterCloser> FConverter;
  bool FSingleByte = false;
  std::array<std::string, 256> FByteToUtf8;
};

}  // namespace varkelo
