// Language drivers: the one-byte IDs in table headers and the eight-character
// names of dBase 7 headers, what code page each declares, and how an ID is
// found from a name or chosen for a new table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varkelo {

struct TLanguageDriverInfo {
  int CodePage = 0;  // 0: the ID declares none
  // Suffix matched against dBase 7 names ("US0", "DE", ...); empty when none.
  std::string_view LocaleSuffix;
  bool NoName = false;              // no name can be built for this ID (0x00)
  bool FixedBgdbName = false;       // the name is the fixed text "BGDB868" (0x8E)
  std::int32_t WindowsLocale = -1;  // -1: none
  // Name under which the ID's collation is registered for index files; empty when none.
  std::string_view CollationName;
};

const TLanguageDriverInfo& LanguageDriverInfo(std::uint8_t langId);

// Code page declared by an ID; 0 for IDs without one.
inline int LangIdToCodePage(std::uint8_t langId) {
  return LanguageDriverInfo(langId).CodePage;
}

// The ID of the Visual FoxPro table for a code page; 0x03 when it has none.
std::uint8_t FoxProLangIdFromCodePage(int codePage);

// Searches the IDs 0x00 and 0x05..0x5D, highest match wins; 0 when none. A
// requested code page of 0 matches any. With `foxPro` the search is the Visual
// FoxPro table by code page alone.
std::uint8_t FindLangId(int codePage, std::string_view localeSuffix, bool foxPro);
std::uint8_t FindLangId(int codePage, std::int32_t windowsLocale, bool foxPro);

// The ID a dBase 7 language driver name stands for; 0 when none fits.
std::uint8_t GetLangId_From_LangName(std::string_view name);

// The code page a dBase 7 language driver name declares; 0 when it matches no pattern.
int CodePageFromLangName(std::string_view name);

// Language driver ID and dBase 7 name for a new table.
std::uint8_t ConstructLangId(int codePage, std::int32_t windowsLocale, bool foxPro);
std::string ConstructLangName(int codePage, std::int32_t windowsLocale, bool foxPro);

}  // namespace varkelo
