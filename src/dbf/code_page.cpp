/*
 * Converts text between code pages and UTF-8 through ICU. Every path decodes to UTF-16 first and
 * then encodes to the target. Converters are opened per call, except in TCodePageConverter, which
 * keeps one open. OpenConverter sets '?' substitution and best-fit fallbacks; Utf8ToCodePageExact
 * turns both off, so an unmappable character fails its conversion. A code page is usable only when
 * kIcuNames names it and ICU opens that name. For a single-byte code page, the converter decodes
 * all 256 bytes once when it is built, and later conversions to UTF-8 are table lookups.
 */
#include "dbf/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>

#include "base/exceptions.h"

namespace varkelo {

namespace {

struct TIcuName {
  int CodePage;
  std::string_view Name;
};

// Only names whose ICU table is the Windows code page of that number: ICU's
// ibm-867 and ibm-868 are other code pages than the dBase ones (Czech
// Kamenicky, Bulgarian), and 620 and 895 have no ICU table.
constexpr TIcuName kIcuNames[] = {
    {437, "ibm-437"},       {737, "ibm-737"},          {850, "ibm-850"},
    {852, "ibm-852"},       {857, "ibm-857"},          {860, "ibm-860"},
    {861, "ibm-861"},       {862, "ibm-862"},          {863, "ibm-863"},
    {865, "ibm-865"},       {866, "ibm-866"},          {874, "windows-874"},
    {932, "windows-932"},   {936, "windows-936"},      {949, "windows-949"},
    {950, "windows-950"},   {1250, "windows-1250"},    {1251, "windows-1251"},
    {1252, "windows-1252"}, {1253, "windows-1253"},    {1254, "windows-1254"},
    {1255, "windows-1255"}, {1256, "windows-1256"},    {10000, "macintosh"},
    {10006, "x-mac-greek"}, {10007, "x-mac-cyrillic"}, {10029, "x-mac-centraleurope"},
};

// Kept ascending, as KnownCodePages promises. It lists 620, 867, 868 and 895, which
// IcuConverterName does not map, so CodePageAvailable is false for them.
constexpr int kKnownCodePages[] = {
    437, 620, 737, 850, 852,  857,  860,  861,  862,  863,  865,  866,   867,   868,   874,  895,
    932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 10000, 10006, 10007, 10029};

struct TCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using TConverterPtr = std::unique_ptr<UConverter, TCloser>;

// Opens a converter that writes '?' for characters the code page lacks and
// takes the code page's best-fit mappings where it has them.
TConverterPtr OpenConverter(int codePage) {
  const std::string_view name = IcuConverterName(codePage);
  // A code page without a table entry gives null, which every caller treats as unavailable.
  if (name.empty()) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  TConverterPtr converter(ucnv_open(std::string(name).c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  // A failure to set the substitute is left in status, and the converter is then discarded below.
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  ucnv_setFallback(converter.get(), true);
  return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

std::u16string ToUtf16(UConverter* converter, std::string_view text) {
  std::u16string result;
  if (text.empty()) return result;
  // A single-byte code page gives one unit per byte; more only for the rare
  // characters outside the basic plane of multi-byte ones.
  result.resize(text.size() * 2 + 1);
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    // Each attempt starts from a reset converter, so state from an earlier text or a failed
    // attempt does not carry into this one.
    ucnv_resetToUnicode(converter);
    const int32_t written =
        ucnv_toUChars(converter, result.data(), static_cast<int32_t>(result.size()), text.data(),
                      static_cast<int32_t>(text.size()), &status);
    // On overflow ICU reports the full length needed, so the buffer is sized to that plus one
    // spare unit and the conversion rerun.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.resize(static_cast<std::size_t>(written) + 1);
      continue;
    }
    // Any other failure gives empty text rather than a partial result.
    result.resize(U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0);
    return result;
  }
}

std::string FromUtf16(UConverter* converter, std::u16string_view text) {
  std::string result;
  if (text.empty()) return result;
  // Sized by the widest character per UTF-16 unit: for a code page whose maximum character size is
  // 2, five units get 11 bytes.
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
  // Three bytes per UTF-16 unit always suffice: a basic-plane unit takes at most 3 bytes in UTF-8,
  // and a surrogate pair's two units take 4.
  out.resize(start + text.size() * 3);
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  u_strToUTF8WithSub(out.data() + start, static_cast<int32_t>(text.size() * 3), &written,
                     text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  // On failure nothing is appended, and out keeps its earlier contents.
  out.resize(start + (U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0));
}

}  // namespace

std::string_view IcuConverterName(int codePage) {
  for (const TIcuName& entry : kIcuNames)
    if (entry.CodePage == codePage) return entry.Name;
  return {};
}

bool CodePageAvailable(int codePage) {
  return OpenConverter(codePage) != nullptr;
}

std::span<const int> KnownCodePages() {
  return kKnownCodePages;
}

std::string TranslateString(int fromCodePage, int toCodePage, std::string_view source) {
  // The same code page, or empty text, comes back untouched without opening a converter.
  if (fromCodePage == toCodePage || source.empty()) return std::string(source);
  const TConverterPtr from = OpenConverter(fromCodePage);
  const TConverterPtr to = OpenConverter(toCodePage);
  // When either side has no converter, the bytes come back unchanged.
  if (!from || !to) return std::string(source);
  return FromUtf16(to.get(), ToUtf16(from.get(), source));
}

int TranslateString(int fromCodePage, int toCodePage, const char* source, char* dest, int length) {
  if (source == nullptr || dest == nullptr) return 0;
  // -1 measures the source up to its first zero byte, as for a C string.
  if (length == -1) length = static_cast<int>(std::strlen(source));
  if (length <= 0) return 0;
  const auto count = static_cast<std::size_t>(length);
  if (fromCodePage == toCodePage) {
    // memmove is used because the source and destination may overlap.
    if (source != dest) std::memmove(dest, source, count);
    return length;
  }
  const TConverterPtr from = OpenConverter(fromCodePage);
  const TConverterPtr to = OpenConverter(toCodePage);
  // Unlike the string form, a missing converter writes nothing and returns 0.
  if (!from || !to) return 0;
  // The whole result is built in a separate string before anything is copied, which is what lets
  // source and dest be one buffer.
  const std::string converted =
      FromUtf16(to.get(), ToUtf16(from.get(), std::string_view(source, count)));
  // The output is cut to the input's length, since dest holds only that much: 3 bytes whose
  // conversion takes 6 leave the first 3.
  const std::size_t written = std::min(count, converted.size());
  std::memcpy(dest, converted.data(), written);
  return static_cast<int>(written);
}

std::optional<std::string> Utf8ToCodePageExact(int codePage, std::string_view utf8) {
  if (utf8.empty()) return std::string();
  const TConverterPtr converter = OpenConverter(codePage);
  if (!converter) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Best-fit fallbacks and the '?' substitute are switched off; the stop callback makes an
  // unmappable character fail ucnv_fromUChars.
  ucnv_setFallback(converter.get(), false);
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
  // UTF-8 never needs more UTF-16 units than it has bytes, so this size, with one spare unit,
  // always holds the decoded text.
  std::u16string wide(utf8.size() + 1, u'\0');
  int32_t length = 0;
  // The plain u_strFromUTF8 fails on malformed input instead of substituting, and that failure
  // returns empty below.
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &length, utf8.data(),
                static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  wide.resize(static_cast<std::size_t>(length));
  std::string result(wide.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get())),
                     '\0');
  const int32_t written =
      ucnv_fromUChars(converter.get(), result.data(), static_cast<int32_t>(result.size()),
                      wide.data(), static_cast<int32_t>(wide.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  result.resize(static_cast<std::size_t>(written));
  return result;
}

void TCodePageConverter::TConverterCloser::operator()(UConverter* converter) const {
  ucnv_close(converter);
}

TCodePageConverter::TCodePageConverter(int codePage) : FCodePage(codePage) {
  TConverterPtr opened = OpenConverter(codePage);
  if (!opened) throw EConvertError("Code page " + std::to_string(codePage) + " is not available");
  // The converter moves into the member, whose deleter closes it with the object.
  FConverter.reset(opened.release());
  // A maximum of one byte per character marks a single-byte code page. The byte table is built
  // only for those; multi-byte code pages go through ICU on each call.
  FSingleByte = ucnv_getMaxCharSize(FConverter.get()) == 1;
  if (!FSingleByte) return;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    // Each byte is decoded on its own and stored as UTF-8; a byte the code page does not map gets
    // whatever ICU yields for it.
    AppendUtf16AsUtf8(ToUtf16(FConverter.get(), std::string_view(&byte, 1)),
                      FByteToUtf8[static_cast<std::size_t>(b)]);
  }
}

TCodePageConverter::~TCodePageConverter() = default;

void TCodePageConverter::AppendUtf8(std::string_view text, std::string& out) {
  if (FSingleByte) {
    // Single-byte text is translated byte by byte from the table, without calling ICU.
    for (const char c : text) out += FByteToUtf8[static_cast<unsigned char>(c)];
    return;
  }
  AppendUtf16AsUtf8(ToUtf16(FConverter.get(), text), out);
}

std::string TCodePageConverter::ToUtf8(std::string_view text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

std::string TCodePageConverter::FromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  std::u16string wide(utf8.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  // Malformed sequences were already replaced by U+FFFD above, so a failure here means something
  // else and gives empty text.
  if (U_FAILURE(status)) return {};
  wide.resize(static_cast<std::size_t>(length));
  return FromUtf16(FConverter.get(), wide);
}

}  // namespace varkelo
