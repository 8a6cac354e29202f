// The member of the dBase/FoxPro family a table belongs to, decided from the
// version byte of its header; memo, descriptor and field rules depend on it.
#pragma once

#include <cstdint>
#include <string_view>

namespace varkelo {

enum TXBaseVersion {
  xUnknown,
  xClipper,
  xBaseIII,
  xBaseIV,
  xBaseV,
  xFoxPro,
  xBaseVII,
  xVisualFoxPro
};

// The family a header's version byte (offset 0) and language driver byte
// (offset 29) declare; xUnknown for a byte no family uses.
constexpr TXBaseVersion ClassifyVersionByte(std::uint8_t versionByte, std::uint8_t langId) {
  if (versionByte >= 0x30 && versionByte <= 0x32) return xVisualFoxPro;
  if (versionByte == 0xF5 || versionByte == 0xFB) return xFoxPro;
  switch (versionByte & 0x07) {
    case 2:
    case 5:
      return xFoxPro;
    case 3:
      return langId != 0 ? xBaseIV : xBaseIII;
    case 4:
      return xBaseVII;
    default:
      return xUnknown;
  }
}

// dBase III, IV and 7: the families whose header keeps the memo flag and the
// production index flag.
constexpr bool IsDbaseFamily(TXBaseVersion version) {
  return version == xBaseIII || version == xBaseIV || version == xBaseVII;
}

// FoxPro and Visual FoxPro: the families with .fpt memos, 8-byte dates and
// times, and their own letters for currency and timestamps.
constexpr bool IsFoxKind(TXBaseVersion version) {
  return version == xFoxPro || version == xVisualFoxPro;
}

// The table level a dataset reports: 3, 4, 7, 25 or 30; 0 for the others.
constexpr int TableLevelOf(TXBaseVersion version) {
  switch (version) {
    case xBaseIII:
      return 3;
    case xBaseIV:
      return 4;
    case xBaseVII:
      return 7;
    case xFoxPro:
      return 25;
    case xVisualFoxPro:
      return 30;
    default:
      return 0;
  }
}

// "xBaseIV" for xBaseIV, and so on.
constexpr std::string_view XBaseVersionName(TXBaseVersion version) {
  constexpr std::string_view kNames[] = {"xUnknown", "xClipper", "xBaseIII", "xBaseIV",
                                         "xBaseV",   "xFoxPro",  "xBaseVII", "xVisualFoxPro"};
  return version >= xUnknown && version <= xVisualFoxPro ? kNames[version] : "xUnknown";
}

}  // namespace varkelo
