#include "codepage/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace varkelo {

namespace {

struct TIcuName {
  int CodePage;
  std::string_view Name;
};

// Only names whose ICU table is the code page dBase means by that number:
// ICU's ibm-867 and ibm-868 are other code pages than the dBase ones, and
// 620 and 895 have no ICU table (see kOwnTables).
constexpr TIcuName kIcuNames[] = {
    {437, "ibm-437"},
    {737, "ibm-737"},
    {850, "ibm-850"},
    {852, "ibm-852"},
    {857, "ibm-857"},
    {860, "ibm-860"},
    {861, "ibm-861"},
    {862, "ibm-862"},
    {863, "ibm-863"},
    {865, "ibm-865"},
    {866, "ibm-866"},
    {874, "windows-874"},
    {932, "windows-932"},
    {936, "windows-936"},
    {949, "windows-949"},
    {950, "windows-950"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {10000, "macintosh"},
    {10006, "x-mac-greek"},
    {10007, "x-mac-cyrillic"},
    {10029, "x-mac-centraleurope"},
    // The ISO 8859 parts a table's .cpg file may name.
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
};

constexpr int kKnownCodePages[] = {
    437, 620, 737, 850, 852,  857,  860,  861,  862,  863,  865,  866,   867,   868,   874,  895,
    932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 10000, 10006, 10007, 10029};

// Upper halves (bytes 0x80..0xFF) of the DOS code pages ICU lacks. Both are
// code page 437 with national letters in place of some of its letters and
// signs; the published charts give the positions.
// clang-format off
constexpr std::u16string_view kMazoviaUpper =
    u"ÇüéâäàąçêëèïîćÄĄĘęłôöĆûùŚÖÜ¢Ł¥śƒŹŻóÓńŃźż¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
constexpr std::u16string_view kKamenickyUpper =
    u"ČüéďäĎŤčěĚĹÍľĺÄÁÉžŽôöÓůÚýÖÜŠĽÝŘťáíóúňŇŮÔšřŕŔ¼§«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// clang-format on
static_assert(kMazoviaUpper.size() == 128 && kKamenickyUpper.size() == 128);

struct TOwnTable {
  int CodePage;
  std::u16string_view Upper;
};

// dBase's 867 is Kamenický too (the "DB867CZ0" driver).
constexpr TOwnTable kOwnTables[] = {
    {620, kMazoviaUpper}, {867, kKamenickyUpper}, {895, kKamenickyUpper}};

const std::u16string_view* OwnTable(int codePage) {
  for (const TOwnTable& table : kOwnTables)
    if (table.CodePage == codePage) return &table.Upper;
  return nullptr;
}

struct TCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using TConverterPtr = std::unique_ptr<UConverter, TCloser>;

// Opens a converter that writes '?' for characters the code page lacks and
// takes the code page's best-fit mappings where it has them; under umStop a
// byte sequence that is no character of the code page stops the conversion
// to Unicode.
TConverterPtr OpenConverter(int codePage, TUnmappable unmappable) {
  const std::string_view name = IcuConverterName(codePage);
  if (name.empty()) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  TConverterPtr converter(ucnv_open(std::string(name).c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  // Best-fit mappings are a kind of substitute: text that must arrive
  // exactly takes none.
  if (unmappable == umSubstitute)
    ucnv_setFallback(converter.get(), true);
  else
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
  return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// False when the converter stopped at a sequence that is no character.
bool ToUtf16(UConverter* converter, std::string_view text, std::u16string& wide) {
  wide.resize(text.size() * 2 + 1);
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    const int32_t written = ucnv_toUChars(converter, wide.data(), static_cast<int32_t>(wide.size()),
                                          text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      wide.resize(static_cast<std::size_t>(written) + 1);
      continue;
    }
    if (U_FAILURE(status)) {
      wide.clear();
      return false;
    }
    wide.resize(static_cast<std::size_t>(written));
    return true;
  }
}

std::string FromUtf16(UConverter* converter, std::u16string_view text) {
  std::string result;
  if (text.empty()) return result;
  result.resize(text.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)) + 1);
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    const int32_t written =
        ucnv_fromUChars(converter, result.data(), static_cast<int32_t>(result.size()), text.data(),
                        static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.resize(static_cast<std::size_t>(written) + 1);
      continue;
    }
    result.resize(U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0);
    return result;
  }
}

void AppendUtf16AsUtf8(std::u16string_view text, std::string& out) {
  if (text.empty()) return;
  const std::size_t start = out.size();
  out.resize(start + text.size() * 3);
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  u_strToUTF8WithSub(out.data() + start, static_cast<int32_t>(text.size() * 3), &written,
                     text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  out.resize(start + (U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0));
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string wide(utf8.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  wide.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return wide;
}

}  // namespace

std::string_view IcuConverterName(int codePage) {
  for (const TIcuName& entry : kIcuNames)
    if (entry.CodePage == codePage) return entry.Name;
  return {};
}

bool CodePageAvailable(int codePage) {
  return codePage == kUtf8CodePage || OwnTable(codePage) != nullptr ||
         OpenConverter(codePage, umSubstitute) != nullptr;
}

std::span<const int> KnownCodePages() {
  return kKnownCodePages;
}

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

std::string TranslateString(int fromCodePage, int toCodePage, std::string_view source) {
  if (fromCodePage == toCodePage || source.empty()) return std::string(source);
  if (!CodePageAvailable(fromCodePage) || !CodePageAvailable(toCodePage))
    return std::string(source);
  TCodePageConverter from(fromCodePage);
  TCodePageConverter to(toCodePage);
  return to.FromUtf8(from.ToUtf8(source));
}

int TranslateString(int fromCodePage, int toCodePage, const char* source, char* dest, int length) {
  if (source == nullptr || dest == nullptr) return 0;
  if (length == -1) length = static_cast<int>(std::strlen(source));
  if (length <= 0) return 0;
  const auto count = static_cast<std::size_t>(length);
  if (fromCodePage == toCodePage || !CodePageAvailable(fromCodePage) ||
      !CodePageAvailable(toCodePage)) {
    if (source != dest) std::memmove(dest, source, count);
    return length;
  }
  const std::string converted =
      TranslateString(fromCodePage, toCodePage, std::string_view(source, count));
  const std::size_t written = std::min(count, converted.size());
  std::memcpy(dest, converted.data(), written);
  return static_cast<int>(written);
}

std::optional<std::string> Utf8ToCodePageExact(int codePage, std::string_view utf8) {
  TCodePageConverter converter(codePage, umStop);
  return converter.FromUtf8Exact(utf8);
}

void TCodePageConverter::TConverterCloser::operator()(UConverter* converter) const {
  ucnv_close(converter);
}

TCodePageConverter::TCodePageConverter(int codePage, TUnmappable unmappable)
    : FCodePage(codePage), FUnmappable(unmappable) {
  if (codePage == kUtf8CodePage) return;
  const std::u16string_view* own = OwnTable(codePage);
  TConverterPtr opened = OpenConverter(own != nullptr ? 437 : codePage, unmappable);
  if (!opened) {
    FAvailable = false;
    return;
  }
  FConverter.reset(opened.release());
  FSingleByte = ucnv_getMaxCharSize(FConverter.get()) == 1;
  for (int b = 0; b < 0x80 && FAsciiSame; ++b) {
    const char byte = static_cast<char>(b);
    std::string utf8;
    if (ToUtf16(FConverter.get(), std::string_view(&byte, 1), FWide))
      AppendUtf16AsUtf8(FWide, utf8);
    FAsciiSame = utf8 == std::string_view(&byte, 1);
  }
  if (FSingleByte) FillByteTable(own);
}

void TCodePageConverter::FillByteTable(const std::u16string_view* upperHalf) {
  for (int b = 0; b < 256; ++b) {
    std::string& utf8 = FByteToUtf8[static_cast<std::size_t>(b)];
    if (upperHalf != nullptr && b >= 0x80) {
      const std::u16string_view unit = upperHalf->substr(static_cast<std::size_t>(b - 0x80), 1);
      AppendUtf16AsUtf8(unit, utf8);
      FUnitToByte.emplace(unit[0], static_cast<char>(b));
      continue;
    }
    const char byte = static_cast<char>(b);
    if (ToUtf16(FConverter.get(), std::string_view(&byte, 1), FWide))
      AppendUtf16AsUtf8(FWide, utf8);
    if (upperHalf != nullptr && FWide.size() == 1) FUnitToByte.emplace(FWide[0], byte);
  }
}

TCodePageConverter::~TCodePageConverter() = default;

bool TCodePageConverter::AppendUtf8(std::string_view text, std::string& out) {
  if (FAsciiSame && IsAscii(text)) {
    out += text;
    return true;
  }
  return AppendUtf8Direct(text, out);
}

bool TCodePageConverter::AppendUtf8Direct(std::string_view text, std::string& out) {
  if (!FConverter) {
    if (!FAvailable && FUnmappable == umStop && !IsAscii(text)) return false;
    if (IsValidUtf8(text)) {
      out += text;
      return true;
    }
    if (FUnmappable == umStop) return false;
    AppendUtf16AsUtf8(Utf8ToUtf16(text), out);
    return true;
  }
  if (FSingleByte) {
    // Runs of bytes that stand for themselves are copied whole.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80 && FAsciiSame) continue;
      const std::string& utf8 = FByteToUtf8[byte];
      if (utf8.empty() && FUnmappable == umStop) return false;
      out.append(text.substr(from, i - from));
      out += utf8;
      from = i + 1;
    }
    out.append(text.substr(from));
    return true;
  }
  if (!ToUtf16(FConverter.get(), text, FWide)) return false;
  AppendUtf16AsUtf8(FWide, out);
  return true;
}

std::string TCodePageConverter::ToUtf8(std::string_view text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

std::string TCodePageConverter::FromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (!FConverter) return std::string(utf8);
  const std::u16string wide = Utf8ToUtf16(utf8);
  if (FUnitToByte.empty()) return FromUtf16(FConverter.get(), wide);
  std::string bytes;
  for (const char16_t unit : wide) {
    const auto found = FUnitToByte.find(unit);
    bytes += found != FUnitToByte.end() ? found->second : '?';
  }
  return bytes;
}

std::optional<std::string> TCodePageConverter::FromUtf8Exact(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  if (!FAvailable && !IsAscii(utf8)) return std::nullopt;
  if (utf8.empty() || !FConverter) return std::string(utf8);
  const std::u16string wide = Utf8ToUtf16(utf8);
  if (!FUnitToByte.empty()) {
    std::string bytes;
    for (const char16_t unit : wide) {
      if (unit < 0x80 && FAsciiSame) {
        bytes += static_cast<char>(unit);
        continue;
      }
      const auto found = FUnitToByte.find(unit);
      if (found == FUnitToByte.end()) return std::nullopt;
      bytes += found->second;
    }
    return bytes;
  }
  // No best fit and no substitute for the while: a character the code page
  // lacks stops the conversion.
  UErrorCode status = U_ZERO_ERROR;
  UConverterFromUCallback previous = nullptr;
  const void* previousContext = nullptr;
  const UBool fallback = ucnv_usesFallback(FConverter.get());
  ucnv_setFallback(FConverter.get(), false);
  ucnv_setFromUCallBack(FConverter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, &previous,
                        &previousContext, &status);
  std::string bytes = FromUtf16(FConverter.get(), wide);
  const bool converted = U_SUCCESS(status) && (wide.empty() || !bytes.empty());
  ucnv_setFromUCallBack(FConverter.get(), previous, previousContext, nullptr, nullptr, &status);
  ucnv_setFallback(FConverter.get(), fallback);
  if (!converted) return std::nullopt;
  return bytes;
}

}  // namespace varkelo
