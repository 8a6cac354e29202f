// The reader's process-wide settings: the ANSI and OEM code pages (1252 and
// 850 unless told otherwise), the code pages that can be converted, the code
// page for tables that declare none, the language driver for new tables, the
// user name written into lock information and the currency switch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varkelo {

class TDbfGlobals {
 public:
  TDbfGlobals();

  int AnsiCodePage() const { return FAnsiCodePage; }
  int OemCodePage() const { return FOemCodePage; }
  void SetAnsiCodePage(int codePage) { FAnsiCodePage = codePage; }
  void SetOemCodePage(int codePage) { FOemCodePage = codePage; }

  // Code pages of the language driver tables that ICU converts here.
  const std::vector<int>& CodePages() const { return FCodePages; }
  bool CodePageInstalled(int codePage) const;

  // Code page of tables that declare none.
  int DefaultOpenCodePage() const { return FDefaultOpenCodePage; }
  void SetDefaultOpenCodePage(int codePage) { FDefaultOpenCodePage = codePage; }

  std::uint8_t DefaultCreateLangId() const { return FDefaultCreateLangId; }
  void SetDefaultCreateCodePage(int codePage);

  // Whether currency fields are amounts scaled by 10 000 (true) or doubles.
  bool CurrencyAsBCD() const { return FCurrencyAsBCD; }
  void SetCurrencyAsBCD(bool value) { FCurrencyAsBCD = value; }

  // The computer's name, at most 15 characters.
  const std::string& UserName() const { return FUserName; }
  int UserNameLen() const { return static_cast<int>(FUserName.size()); }

 private:
  void InitUserName();

  int FAnsiCodePage = 1252;
  int FOemCodePage = 850;
  std::vector<int> FCodePages;
  int FDefaultOpenCodePage = 1252;
  std::uint8_t FDefaultCreateLangId = 0;
  std::int32_t FUserLocale = 0x0409;
  bool FCurrencyAsBCD = true;
  std::string FUserName;
};

// The one instance, created on first use and kept until the process ends.
TDbfGlobals& DbfGlobals();

}  // namespace varkelo
