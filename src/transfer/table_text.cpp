#include "transfer/table_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>

#include "dbf/code_page.h"
#include "transfer/transfer_error.h"

namespace varkelo {

namespace {

// Converts with the converter's STOP behaviour; false on any unmapped or
// illegal sequence.
bool ToUtf16(UConverter* converter, std::string_view text, std::u16string& wide) {
  wide.resize(text.size() + 1);
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    const int32_t written = ucnv_toUChars(converter, wide.data(), static_cast<int32_t>(wide.size()),
                                          text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      wide.resize(static_cast<std::size_t>(written) + 1);
      continue;
    }
    if (U_FAILURE(status)) return false;
    wide.resize(static_cast<std::size_t>(written));
    return true;
  }
}

bool AppendUtf16AsUtf8(std::u16string_view wide, std::string& out) {
  if (wide.empty()) return true;
  const std::size_t start = out.size();
  out.resize(start + wide.size() * 3);
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  u_strToUTF8(out.data() + start, static_cast<int32_t>(wide.size() * 3), &written, wide.data(),
              static_cast<int32_t>(wide.size()), &status);
  if (U_FAILURE(status)) return false;
  out.resize(start + static_cast<std::size_t>(written));
  return true;
}

}  // namespace

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: only the high bits matter.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + sizeof seen <= text.size(); i += sizeof seen) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    seen |= word;
  }
  for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & kHighBits) == 0;
}

bool IsValidUtf8(std::string_view text) {
  if (IsAscii(text)) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1Fu, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0Fu, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07u, lowest = 0x10000;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (p[i] & 0x3Fu);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

void TTableText::TConverterCloser::operator()(UConverter* converter) const {
  ucnv_close(converter);
}

TTableText::TTableText(int codePage) : FCodePage(codePage) {
  if (codePage == kUtf8CodePage) return;
  const std::string_view name = IcuConverterName(codePage);
  UErrorCode status = U_ZERO_ERROR;
  if (!name.empty()) {
    FConverter.reset(ucnv_open(std::string(name).c_str(), &status));
    if (U_SUCCESS(status))
      ucnv_setToUCallBack(FConverter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
  }
  if (!FConverter || U_FAILURE(status))
    throw ETransferError("La codepage " + std::to_string(codePage) +
                         " della tabella sorgente non può essere convertita in UTF-8.");
  for (int b = 0; b < 0x80; ++b) {
    const char byte = static_cast<char>(b);
    std::string utf8;
    if (!ToUtf16(FConverter.get(), std::string_view(&byte, 1), FWide) ||
        !AppendUtf16AsUtf8(FWide, utf8) || utf8 != std::string_view(&byte, 1))
      FAsciiSame = false;
  }
  FSingleByte = ucnv_getMaxCharSize(FConverter.get()) == 1;
  if (!FSingleByte) return;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    std::string& utf8 = FByteToUtf8[static_cast<std::size_t>(b)];
    if (ToUtf16(FConverter.get(), std::string_view(&byte, 1), FWide))
      AppendUtf16AsUtf8(FWide, utf8);
  }
}

TTableText::~TTableText() = default;

bool TTableText::ToUtf8(std::string& text) {
  if (FAsciiSame && IsAscii(text)) return true;
  if (!FConverter) return IsValidUtf8(text);
  FScratch.clear();
  if (!AppendUtf8(text, FScratch)) return false;
  text.swap(FScratch);
  return true;
}

bool TTableText::AppendUtf8(std::string_view text, std::string& out) {
  if (!FConverter) {
    if (!IsValidUtf8(text)) return false;
    out += text;
    return true;
  }
  if (FSingleByte) {
    // Runs of bytes that stand for themselves are copied whole.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80 && FAsciiSame) continue;
      const std::string& utf8 = FByteToUtf8[byte];
      if (utf8.empty()) return false;
      out.append(text.substr(from, i - from));
      out += utf8;
      from = i + 1;
    }
    out.append(text.substr(from));
    return true;
  }
  return ToUtf16(FConverter.get(), text, FWide) && AppendUtf16AsUtf8(FWide, out);
}

}  // namespace varkelo
