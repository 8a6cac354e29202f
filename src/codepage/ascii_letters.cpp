#include "codepage/ascii_letters.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <memory>

#include "codepage/code_page.h"

namespace varkelo {

namespace {

struct TCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string UpperCaseAsciiLetters(int codePage, std::string_view text) {
  std::string result(text);
  const std::string_view name = IcuConverterName(codePage);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, TCloser> converter(
      name.empty() ? nullptr : ucnv_open(std::string(name).c_str(), &status));
  // Single-byte code pages, and UTF-8 (whose multi-byte characters have no
  // byte below 0x80), need no splitting.
  if (!converter || U_FAILURE(status) || ucnv_getMaxCharSize(converter.get()) == 1) {
    std::transform(result.begin(), result.end(), result.begin(), UpperAscii);
    return result;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* const start = p;
    status = U_ZERO_ERROR;
    ucnv_getNextUChar(converter.get(), &p, end, &status);
    // A converter that takes nothing would loop: one byte is one character then.
    if (p <= start) p = start + 1;
    if (p - start == 1) {
      const auto at = static_cast<std::size_t>(start - text.data());
      result[at] = UpperAscii(result[at]);
    }
    if (U_FAILURE(status) && status != U_ILLEGAL_CHAR_FOUND && status != U_INVALID_CHAR_FOUND &&
        status != U_TRUNCATED_CHAR_FOUND)
      break;
  }
  return result;
}

}  // namespace varkelo
