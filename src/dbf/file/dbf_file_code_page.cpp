// The code page a table's text is read in: the caller's choice, the header's
// language driver, the .cpg file beside the table, the text itself when it
// is all UTF-8, or the reader's default.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/file_lookup.h"
#include "codepage/code_page.h"
#include "codepage/code_page_name.h"
#include "codepage/language_driver.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/file/dbf_file.h"
#include "dbf/file/dbf_header_layout.h"

namespace varkelo {

namespace {

// A .cpg file holds a code page's name and no more.
constexpr std::size_t kCodePageFileLimit = 64;

// Text is scanned in blocks of this size.
constexpr std::size_t kScanBlock = 1 << 20;

// The code page the .cpg file beside the table names, when there is one
// that can be read here.
std::optional<int> CodePageFileOf(const std::string& fileName) {
  const std::optional<std::string> found =
      FindFileIgnoringCase(std::filesystem::path(fileName).replace_extension(".cpg").string());
  if (!found) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  std::string text(kCodePageFileLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  const std::optional<int> codePage = CodePageFromName(text);
  if (!codePage || !CodePageAvailable(*codePage)) return std::nullopt;
  return codePage;
}

}  // namespace

void TDbfFile::DetermineCodePage() {
  if (FDbfVersion == xBaseVII) {
    const std::string_view name(reinterpret_cast<const char*>(&Header()[kLanguageNameAt]),
                                kLanguageNameSize);
    FFileCodePage = CodePageFromLangName(name);
    FFileLangId = GetLangId_From_LangName(name);
  } else {
    FFileLangId = Header()[kLanguageIdAt];
    FFileCodePage = LangIdToCodePage(FFileLangId);
  }
  if (FCodePageOverride != 0) {
    FUseCodePage = FCodePageOverride;
    FCodePageSource = csOverride;
  } else if (FFileCodePage != 0) {
    FUseCodePage = FFileCodePage;
    FCodePageSource = csLanguageDriver;
  } else if (const std::optional<int> sidecar =
                 NamesNoCodePage() && Mode() != pfMemoryCreate && Mode() != pfMemoryOpen
                     ? CodePageFileOf(FileName())
                     : std::nullopt) {
    FUseCodePage = *sidecar;
    FCodePageSource = csCodePageFile;
  } else {
    FUseCodePage = DbfGlobals().DefaultOpenCodePage();
    FCodePageSource = csDefault;
  }
}

bool TDbfFile::NamesNoCodePage() const {
  return FFileCodePage == 0 && GetLanguageId() == 0 &&
         (FDbfVersion != xBaseVII || GetLanguageStr().empty());
}

bool TDbfFile::TextIsUtf8() {
  if (!NamesNoCodePage()) return false;
  struct TText {
    std::size_t Offset;
    std::size_t Width;
  };
  std::vector<TText> texts;
  const std::size_t recordSize = static_cast<std::size_t>(RecordSize());
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TDbfFieldDef& def = FFieldDefs[i];
    if (def.FieldType() != ftString || NormaliseFieldLetter(def.NativeFieldType()) != 'C') continue;
    const auto offset = static_cast<std::size_t>(def.Offset());
    const auto width = static_cast<std::size_t>(def.Size());
    if (offset + width <= recordSize) texts.push_back({offset, width});
  }
  const std::int64_t count = RecordCount();
  if (texts.empty() || count <= 0 || recordSize == 0) return false;
  // One pass over the records, ended by the first text that is not UTF-8:
  // text of another code page rarely gets far.
  const std::size_t perBlock = std::max<std::size_t>(1, kScanBlock / recordSize);
  std::vector<char> block(perBlock * recordSize);
  bool multiByte = false;
  for (std::int64_t first = 0; first < count; first += static_cast<std::int64_t>(perBlock)) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(perBlock), count - first));
    const std::size_t got = ReadBlock(block.data(), wanted * recordSize,
                                      HeaderSize() + first * static_cast<std::int64_t>(recordSize));
    // Most blocks of most such tables are ASCII throughout: one look each.
    if (!IsAscii(std::string_view(block.data(), got)))
      for (std::size_t r = 0; r < got / recordSize; ++r) {
        const char* const record = block.data() + r * recordSize;
        for (const TText& text : texts) {
          std::string_view value(record + text.Offset, text.Width);
          if (IsAscii(value)) continue;
          value = value.substr(0, value.find('\0'));
          if (!IsValidUtf8(value)) return false;
          multiByte = multiByte || !IsAscii(value);
        }
      }
    if (got < wanted * recordSize) break;
  }
  return multiByte;
}

}  // namespace varkelo
