/*
 * Maps one-byte language driver IDs to the code page, name suffix, Windows locale and collation
 * each declares, and maps them back again. A sparse row list is spread at compile time into a
 * 256-entry table indexed by ID, so reading an ID's info is a plain index and unlisted IDs get
 * default info with code page 0. Names are parsed by fixed character positions into a code page
 * and a suffix, which FindLangId then looks up in a restricted ID range; Visual FoxPro tables use
 * a separate list keyed by code page alone. ConstructLangId and ConstructLangName go the other way
 * for a new table, falling back to ID 0x03 when nothing matches.
 */
#include "codepage/language_driver.h"

#include <array>
#include <charconv>

namespace varkelo {

namespace {

// One listed ID with its info; BuildTable stores Info at index Id, so if an Id were listed twice
// the later row would win.
struct TRow {
  std::uint8_t Id;
  TLanguageDriverInfo Info;
};

// Builds the common row, with both flags off and no collation unless one is given; the two rows
// that set a flag are written out in full instead.
constexpr TLanguageDriverInfo Driver(int codePage, std::string_view suffix, std::int32_t locale,
                                     std::string_view collation = {}) {
  return {codePage, suffix, false, false, locale, collation};
}

// clang-format off
constexpr TRow kRows[] = {
    {0x00, {0, {}, true, false, 0x10000, {}}},
    {0x01, Driver(437, "US0", 0x0409)},
    {0x02, Driver(850, "UK0", 0x0809)},
    {0x03, Driver(1252, "UK0", 0x0809)},
    {0x04, Driver(10000, "UK0", 0x0809)},
    {0x08, Driver(865, "DA0", 0x0406, "DB865DA0")},
    {0x09, Driver(437, "NL0", 0x0413, "DB437NL0")},
    {0x0A, Driver(850, "NL0", 0x0413, "DB850NL0")},
    {0x0B, Driver(437, "FI0", 0x040B, "DB437FI0")},
    {0x0C, Driver(850, "FI0", 0x040B)},
    {0x0D, Driver(437, "FR0", 0x040C, "DB437FR0")},
    {0x0E, Driver(850, "FR0", 0x040C, "DB850FR0")},
    {0x0F, Driver(437, "DE0", 0x0407, "DB437DE0")},
    {0x10, Driver(850, "DE0", 0x0407, "DB850DE0")},
    {0x11, Driver(437, "IT0", 0x0410, "DB437IT0")},
    {0x12, Driver(850, "IT1", 0x0410, "DB850IT1")},
    {0x13, Driver(932, "JP0", 0x0411, "DB932JP0")},
    {0x14, Driver(850, "ES0", 0x040A, "DB850ES0")},
    {0x15, Driver(437, "SV0", 0x041D, "DB437SV0")},
    {0x16, Driver(850, "SV1", 0x041D, "DB850SV1")},
    {0x17, Driver(865, "NO0", 0x0414, "DB865NO0")},
    {0x18, Driver(437, "ES1", 0x040A, "DB437ES1")},
    {0x19, Driver(437, "UK0", 0x0809, "DB437UK0")},
    {0x1A, Driver(850, "UK0", 0x0809, "DB850UK0")},
    {0x1B, Driver(437, "US0", 0x0409, "DB437US0")},
    {0x1C, Driver(863, "CF1", 0x0C0C, "DB863CF1")},
    {0x1D, Driver(850, "CF1", 0x0C0C, "DB850CF0")},
    {0x1F, Driver(852, "CZ0", 0x0405, "DB852CZ0")},
    {0x20, Driver(867, "CZ0", 0x0405, "DB867CZ0")},
    {0x22, Driver(852, "HDC", 0x040E, "db852hdc")},
    {0x23, Driver(852, "PO0", 0x0415, "db852po0")},
    {0x24, Driver(860, "PT0", 0x0416, "DB860PT0")},
    {0x25, Driver(850, "PT0", 0x0416, "DB850PT0")},
    {0x26, Driver(866, "RU0", 0x0419, "db866ru0")},
    {0x37, Driver(850, "US0", 0x0409, "DB850US0")},
    {0x4D, Driver(936, "CN0", 0x0804, "DB936CN0")},
    {0x4E, Driver(949, "KO0", 0x0412, "DB949KO0")},
    {0x4F, Driver(950, "TW0", 0x0404, "DB950TW0")},
    {0x50, Driver(874, "TH0", 0x041E, "db874th0")},
    {0x56, Driver(932, "JP1", 0x0411, "DB932JP1")},
    {0x57, Driver(1252, "US0", -1, "DBWINUS0")},
    {0x58, Driver(1252, "WE0", 0x0809, "DBWINWE0")},
    {0x59, Driver(1252, "ES0", 0x040A, "DBWINES0")},
    {0x5E, Driver(437, "DE", 0x0407, "FOXDE437")},
    {0x5F, Driver(437, "NO", 0x0414, "FOXNO437")},
    {0x60, Driver(850, "NO", 0x0414, "FOXNO850")},
    {0x61, Driver(1252, "DE", 0x0407, "FOXDEWIN")},
    {0x62, Driver(1252, "NO", 0x0414, "FOXNOWIN")},
    {0x64, Driver(852, "CZ0", 0x0405)},
    {0x65, Driver(866, "RU0", 0x0419)},
    {0x66, Driver(865, "NO", 0x0414)},
    {0x67, Driver(861, "IC0", 0x040F)},
    {0x68, Driver(895, "CZ0", 0x0405, "FOXCZ895")},
    {0x69, Driver(620, "PO1", 0x0415)},
    {0x6A, Driver(737, "GR0", 0x0408)},
    {0x6B, Driver(857, "TR0", 0x041F)},
    {0x78, Driver(950, "CH0", 0x0C04)},
    {0x79, Driver(949, "KO0", 0x0412)},
    {0x7A, Driver(936, "CS0", 0x21004)},
    {0x7B, Driver(932, "JP0", 0x0411)},
    {0x7C, Driver(874, "TH0", 0x041E)},
    {0x7D, Driver(1255, "REW", 0x040D)},
    {0x7E, Driver(1256, "AR0", 0x0401)},
    {0x85, Driver(862, "REW", 0x040D, "dbHebrew")},
    {0x86, Driver(437, "GR0", 0x0408, "db437gr0")},
    {0x87, Driver(852, "SL0", 0x041B, "db852sl0")},
    {0x88, Driver(857, "TR0", 0x041F, "DB857TR0")},
    {0x8E, {868, {}, false, true, 0x0402, {}}},
    {0x96, Driver(10007, "RU0", 0x0419)},
    {0x97, Driver(10029, "CZ0", 0x0405)},
    {0x98, Driver(10006, "GR0", 0x0408)},
    {0x9B, Driver(1250, "", 0x0405, "FOXCZWIN")},
    {0x9C, Driver(850, "", 0x0405)},
    {0xC8, Driver(1250, "CZ0", 0x0405)},
    {0xC9, Driver(1251, "RU0", 0x0419)},
    {0xCA, Driver(1254, "TR0", 0x041F)},
    {0xCB, Driver(1253, "GR0", 0x0408)},
};

// Code page to ID for Visual FoxPro tables; each code page appears once, so the first match
// FoxProLangIdFromCodePage finds is the only one.
struct TFoxRow {
  int CodePage;
  std::uint8_t Id;
};

constexpr TFoxRow kFoxProRows[] = {
    {437, 0x01},   {620, 0x69},   {737, 0x6A},   {850, 0x02},   {852, 0x64},
    {857, 0x6B},   {861, 0x67},   {865, 0x66},   {866, 0x65},   {874, 0x7C},
    {895, 0x68},   {932, 0x7B},   {936, 0x7A},   {949, 0x79},   {950, 0x78},
    {1250, 0xC8},  {1251, 0xC9},  {1252, 0x03},  {1253, 0xCB},  {1254, 0xCA},
    {1255, 0x7D},  {1256, 0x7E},  {10000, 0x04}, {10006, 0x98}, {10007, 0x96},
    {10029, 0x97},
};
// clang-format on

constexpr std::uint8_t kFoxProDefaultId = 0x03;

// Evaluated at compile time; IDs absent from kRows keep TLanguageDriverInfo's defaults: code page
// 0, no suffix, locale -1, both flags off.
constexpr std::array<TLanguageDriverInfo, 256> BuildTable() {
  std::array<TLanguageDriverInfo, 256> table{};
  for (const TRow& row : kRows) table[row.Id] = row.Info;
  return table;
}

constexpr std::array<TLanguageDriverInfo, 256> kTable = BuildTable();

// FindInLookupRange never returns an ID outside this range, so 0x01..0x04 and everything from 0x5E
// up come out of FindLangId only through the FoxPro list.
constexpr bool InNameLookupRange(int id) {
  return id == 0x00 || (id >= 0x05 && id <= 0x5D);
}

// Scans upward and overwrites `found` on each match, so the highest matching ID wins; 0 means both
// "none" and the real ID 0x00. Example: code page 437 with suffix "UK0" matches only 0x19.
template <typename Matches>
std::uint8_t FindInLookupRange(int codePage, Matches matches) {
  std::uint8_t found = 0;
  for (int id = 0; id <= 0xFF; ++id) {
    if (!InNameLookupRange(id)) continue;
    const TLanguageDriverInfo& info = kTable[static_cast<std::size_t>(id)];
    // A requested code page of 0 skips the page test, leaving the predicate alone to decide; any
    // other page can never match ID 0x00, whose page is 0.
    if ((codePage == 0 || info.CodePage == codePage) && matches(info))
      found = static_cast<std::uint8_t>(id);
  }
  return found;
}

// Characters `first`..`first + count - 1` (1-based) of a name; shorter when the name ends.
std::string_view Chars(std::string_view name, std::size_t first, std::size_t count) {
  // Example: for "DB437US0", Chars(name, 3, 3) is "437" and Chars(name, 6, 3) is "US0". A start
  // past the end yields empty text instead of letting substr throw.
  if (first > name.size()) return {};
  return name.substr(first - 1, count);
}

// The whole text as a decimal number, blanks and a sign before it allowed; 0
// for anything else.
int IntOrZero(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Only one '+' is dropped; from_chars takes a leading '-' itself. Trailing characters ("7US") or
  // an out-of-range value give 0.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  return failure == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Cuts at the first NUL; with none, find gives npos and substr keeps the whole name.
std::string_view UpToNul(std::string_view name) {
  return name.substr(0, name.find('\0'));
}

}  // namespace

// Every byte is a valid index into the 256-entry table; unlisted IDs give the default info.
const TLanguageDriverInfo& LanguageDriverInfo(std::uint8_t langId) {
  return kTable[langId];
}

// An unlisted code page falls back to 0x03, the row for 1252.
std::uint8_t FoxProLangIdFromCodePage(int codePage) {
  for (const TFoxRow& row : kFoxProRows)
    if (row.CodePage == codePage) return row.Id;
  return kFoxProDefaultId;
}

std::uint8_t FindLangId(int codePage, std::string_view localeSuffix, bool foxPro) {
  if (foxPro) return FoxProLangIdFromCodePage(codePage);
  return FindInLookupRange(codePage, [&](const TLanguageDriverInfo& info) {
    // IDs without a suffix never match, not even an empty one.
    return !info.LocaleSuffix.empty() && info.LocaleSuffix == localeSuffix;
  });
}

std::uint8_t FindLangId(int codePage, std::int32_t windowsLocale, bool foxPro) {
  if (foxPro) return FoxProLangIdFromCodePage(codePage);
  return FindInLookupRange(codePage, [&](const TLanguageDriverInfo& info) {
    return info.WindowsLocale == windowsLocale;
  });
}

// DB-style names keep the code page in characters 3..5 and the suffix in 6..8; FOX names keep the
// page in 6..8 and are looked up by page only. Example: "DBWINUS0" gives 1252 with "US0", found as
// 0x57; "FOXDEWIN" gives 1252 and the FoxPro list answers 0x03.
std::uint8_t GetLangId_From_LangName(std::string_view name) {
  name = UpToNul(name);
  const bool foxPro = name.starts_with("FOX");
  const std::string_view codePageText = foxPro ? Chars(name, 6, 3) : Chars(name, 3, 3);
  int codePage = 0;
  if (codePageText == "WIN")
    codePage = 1252;
  else if (codePageText == "REW")
    codePage = 1255;
  else
    codePage = IntOrZero(codePageText);
  // A page text that does not parse becomes 0, which matches any page, so the suffix alone then
  // picks the ID.
  return FindLangId(codePage, foxPro ? std::string_view{} : Chars(name, 6, 3), foxPro);
}

// Only names beginning exactly with "DB" or "FOX" declare a page. For DB names a digit in
// character 6 extends the three digits: "DB1252xx" reads "125" and then '2', giving 125*10+2 =
// 1252, while "DB437US0" stays 437.
int CodePageFromLangName(std::string_view name) {
  name = UpToNul(name);
  if (name.starts_with("DB")) {
    if (Chars(name, 3, 3) == "WIN") return 1252;
    if (Chars(name, 3, 6) == "HEBREW") return 1255;
    int codePage = IntOrZero(Chars(name, 3, 3));
    const std::string_view sixth = Chars(name, 6, 1);
    if (!sixth.empty() && sixth[0] >= '0' && sixth[0] <= '9')
      codePage = codePage * 10 + (sixth[0] - '0');
    return codePage;
  }
  if (name.starts_with("FOX")) {
    if (Chars(name, 6, 3) == "WIN") return 1252;
    return IntOrZero(Chars(name, 6, 3));
  }
  return 0;
}

// Without FoxPro it tries the exact page and locale first, then any page with that locale, and
// finally 0x03. Example: page 1251 with locale 0x0419 has no exact row in the search range, so the
// second pass returns 0x26.
std::uint8_t ConstructLangId(int codePage, std::int32_t windowsLocale, bool foxPro) {
  if (foxPro) return FoxProLangIdFromCodePage(codePage);
  // Masking keeps the locale at most 0xFFFF, so ID 0x00 (locale 0x10000) never matches here and a
  // result of 0 means no match.
  const std::int32_t locale = windowsLocale & 0xFFFF;
  std::uint8_t id = FindLangId(codePage, locale, false);
  if (id == 0) id = FindLangId(0, locale, false);
  return id != 0 ? id : kFoxProDefaultId;
}

// Writes the chosen ID's page as digits, or as "WIN" for 1252, as "DB"+page+suffix, or as
// "FOX"+suffix+page for FoxPro. Example: page 437 with locale 0x0407 picks 0x0F and gives
// "DB437DE0"; FoxPro with 1252 picks 0x03 and gives "FOXUK0WIN".
std::string ConstructLangName(int codePage, std::int32_t windowsLocale, bool foxPro) {
  const TLanguageDriverInfo& info = kTable[ConstructLangId(codePage, windowsLocale, foxPro)];
  if (info.NoName) return {};
  if (info.FixedBgdbName) return "BGDB868";
  const std::string page = info.CodePage == 1252 ? "WIN" : std::to_string(info.CodePage);
  const std::string suffix(info.LocaleSuffix);
  return foxPro ? "FOX" + suffix + page : "DB" + page + suffix;
}

}  // namespace varkelo
