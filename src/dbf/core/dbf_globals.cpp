/*
 * Builds the reader's single set of process-wide settings. The constructor maps the process's
 * character locale to a Windows locale id and keeps those known code pages that can be converted.
 * It takes the ANSI code page as the default both for opening tables and for new tables' language
 * driver, and reads the host name as the user name. DbfGlobals creates the instance on its first
 * call, and setters change it afterwards.
 */
#include "dbf/core/dbf_globals.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <string_view>

#include "codepage/code_page.h"
#include "codepage/language_driver.h"

namespace varkelo {

namespace {

constexpr std::size_t kMaxUserNameLen = 15;

struct TLocaleId {
  std::string_view Prefix;
  std::int32_t Lcid;
};

// The Windows locale of the process's character locale: language and
// territory first, then the language alone; American English otherwise.
constexpr TLocaleId kLocaleIds[] = {
    {"en_GB", 0x0809}, {"fr_CA", 0x0C0C}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"it", 0x0410},
    {"en", 0x0409},    {"de", 0x0407},    {"fr", 0x040C},    {"es", 0x040A},    {"nl", 0x0413},
    {"pt", 0x0416},    {"da", 0x0406},    {"fi", 0x040B},    {"sv", 0x041D},    {"nb", 0x0414},
    {"no", 0x0414},    {"cs", 0x0405},    {"hu", 0x040E},    {"pl", 0x0415},    {"ru", 0x0419},
    {"el", 0x0408},    {"tr", 0x041F},    {"ja", 0x0411},    {"ko", 0x0412},    {"zh", 0x0804},
    {"th", 0x041E},    {"he", 0x040D},    {"ar", 0x0401},    {"is", 0x040F},    {"sk", 0x041B},
    {"bg", 0x0402},
};

// Entries are tried in table order, so en_GB wins before en. The character after the prefix must
// end the name or be '_', '.' or '@': "en_US.UTF-8" gives 0x0409, and a name such as "C" matches
// nothing and falls through to 0x0409.
std::int32_t UserLocaleId() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string_view name = current != nullptr ? current : "";
  for (const TLocaleId& entry : kLocaleIds) {
    if (!name.starts_with(entry.Prefix)) continue;
    const std::size_t n = entry.Prefix.size();
    if (name.size() == n || name[n] == '_' || name[n] == '.' || name[n] == '@') return entry.Lcid;
  }
  return 0x0409;
}

}  // namespace

// FUserLocale is set in the initializer list, so SetDefaultCreateCodePage in the body already
// builds the language id with the process locale.
TDbfGlobals::TDbfGlobals() : FUserLocale(UserLocaleId()) {
  for (const int codePage : KnownCodePages())
    if (CodePageAvailable(codePage)) FCodePages.push_back(codePage);
  FDefaultOpenCodePage = FAnsiCodePage;
  SetDefaultCreateCodePage(FAnsiCodePage);
  InitUserName();
}

bool TDbfGlobals::CodePageInstalled(int codePage) const {
  return std::find(FCodePages.begin(), FCodePages.end(), codePage) != FCodePages.end();
}

void TDbfGlobals::SetDefaultCreateCodePage(int codePage) {
  FDefaultCreateLangId = ConstructLangId(codePage, FUserLocale, false);
}

void TDbfGlobals::InitUserName() {
  char name[256] = {};
  // The buffer is zeroed and one byte is held back, so the name stays terminated even when cut
  // short; on failure the user name stays empty. Only the part before the first dot is kept, then
  // cut to 15 characters: "alpha.lan" gives "alpha".
  if (gethostname(name, sizeof name - 1) != 0) return;
  std::string_view host(name);
  host = host.substr(0, host.find('.'));
  FUserName = std::string(host.substr(0, kMaxUserNameLen));
}

TDbfGlobals& DbfGlobals() {
  static TDbfGlobals globals;
  return globals;
}

}  // namespace varkelo
