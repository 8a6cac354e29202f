// Fuzz target of the table file reader. The input is one options byte, then
// the table file and, behind the memo marker, its memo file. The table is
// opened read-only (or read-write, as the wizard does), every record is read, every field decoded
// as every kind a caller may ask for into a destination of exactly the documented size, and every
// memo a record points at is read. A reader error is an expected answer to a damaged file; a crash,
// a sanitizer report, a hang or a changed file is not (read-write opens may only rewrite the header
// and add the end marker).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "codepage/code_page.h"
#include "dbf/core/dbf_common.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/file/dbf_file.h"
#include "fuzz_support.h"

namespace varkelo::fuzz {
namespace {

constexpr std::string_view kMemoMarker = "\xA5MEMO\xA5";

// Options byte.
constexpr std::uint8_t kUpperCaseNames = 0x01;  // T.DBF instead of t.dbf
constexpr std::uint8_t kDateTimeValues = 0x02;  // '@' read as date-time values
constexpr std::uint8_t kMemoOtherCase = 0x04;   // the memo file named in the other case
constexpr std::uint8_t kReadAhead = 0x08;       // records served from a read-ahead window
constexpr std::uint8_t kReadWrite = 0x10;       // opened read-write, as the wizard does

// The kinds a dataset field may ask a table field for.
constexpr std::array kKinds = {ftString,     ftSmallint, ftInteger, ftWord,     ftBoolean,
                               ftFloat,      ftCurrency, ftBCD,     ftDate,     ftDateTime,
                               ftBytes,      ftVarBytes, ftAutoInc, ftLargeint, ftFixedChar,
                               ftWideString, ftMemo,     ftBlob,    ftGraphic,  ftDBaseOle};

// The destination size the decoding contract documents for a request.
std::size_t DestinationSize(TFieldType kind, bool nativeFormat, std::int32_t fieldSize) {
  const auto size = static_cast<std::size_t>(std::max(fieldSize, 0));
  switch (kind) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return size + 1;
    case ftBytes:
      return size;
    case ftVarBytes:
      return size + 2;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftAutoInc:
      return 4;
    case ftDate:
      return nativeFormat ? 4 : 8;
    default:
      return 8;
  }
}

// Text as the tools turn it: into the ANSI code page, and to UTF-8 and back.
void ConvertText(const TDbfFile& file, TCodePageConverter& converter, const std::string& text) {
  TranslateString(file.UseCodePage(), DbfGlobals().AnsiCodePage(), text);
  converter.FromUtf8(converter.ToUtf8(text));
}

void DecodeEveryWay(const TDbfFile& file, TCodePageConverter& converter, const TDbfFieldDef& def,
                    std::span<const std::uint8_t> record) {
  for (const TFieldType kind : kKinds) {
    for (const bool nativeFormat : {true, false}) {
      file.GetFieldDataFromDef(def, kind, record, nullptr, nativeFormat);
      if (IsBlobKind(kind)) continue;
      // Exactly the documented size, on the heap, so that one byte too many is caught.
      const std::size_t size = DestinationSize(kind, nativeFormat, def.Size());
      const auto dest = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(size, 1));
      if (file.GetFieldDataFromDef(def, kind, record, size == 0 ? nullptr : dest.get(),
                                   nativeFormat) &&
          kind == ftString) {
        const std::string text(reinterpret_cast<const char*>(dest.get()));
        RequireAtMost(text.size(), def.Size(), "a text value longer than its field");
        ConvertText(file, converter, text);
      }
    }
  }
  file.IsNullFlagSet(record, def.NullPosition());
  file.IsNullFlagSet(record, def.VarLengthPosition());
}

void ReadMemoOf(const TDbfFile& file, TCodePageConverter& converter, const TDbfFieldDef& def,
                std::span<const std::uint8_t> record) {
  TMemoFile* memo = file.MemoFile();
  if (memo == nullptr || !def.IsBlob()) return;
  std::int32_t block = 0;
  if (!file.GetFieldDataFromDef(def, ftInteger, record, &block, false)) return;
  std::string contents;
  memo->ReadMemo(block, contents);
  RequireAtMost(contents.size(), std::max<std::int64_t>(memo->FileSize(), 0),
                "a memo longer than its file");
  if (def.FieldType() == ftMemo) ConvertText(file, converter, contents);
}

void ReadTable(const std::filesystem::path& path, std::uint8_t options) {
  TDbfFile file;
  file.SetFileName(path.string());
  file.SetMode((options & kReadWrite) != 0 ? pfReadWriteOpen : pfReadOnly);
  file.SetDateTimeHandling((options & kDateTimeValues) != 0 ? dtDateTime : dtBDETimeStamp);
  if ((options & kReadAhead) != 0) file.SetReadAhead(4096);
  file.Open();
  file.GetLanguageStr();
  file.GetMemoExt();
  if (file.ForceClose() || file.RecordSize() <= 0) return;

  const TDbfFieldDefs& defs = file.FieldDefs();
  for (int i = 0; i < defs.Count(); ++i) file.GetFieldInfo(defs[i].FieldName());
  const auto recordSize = static_cast<std::size_t>(file.RecordSize());
  const auto record = std::make_unique<std::uint8_t[]>(recordSize);
  const std::span<const std::uint8_t> image(record.get(), recordSize);
  TCodePageConverter converter(file.UseCodePage());
  const std::int32_t count = file.RecordCount();
  for (std::int32_t recNo = 1; recNo <= count + 1; ++recNo) {
    if (!file.IsRecordPresent(recNo)) continue;
    if (!file.ReadWholeRecord(recNo, record.get())) continue;
    for (int i = 0; i < defs.Count(); ++i) {
      DecodeEveryWay(file, converter, defs[i], image);
      ReadMemoOf(file, converter, defs[i], image);
    }
  }
}

// A read-write open may rewrite the header (header length bytes from the
// start) and put an end-of-file marker behind the records; every other byte
// stays, and nothing is cut.
void RequireRecordsKept(const std::filesystem::path& path, std::string_view original) {
  const std::string now = ReadWholeFile(path);
  const std::size_t headerLength =
      original.size() >= 12 ? LoadU16LE(original.data() + 8) : original.size();
  const std::size_t from = std::min(headerLength, original.size());
  if (now.size() >= original.size() && now.size() <= std::max(original.size(), headerLength) + 1 &&
      now.compare(from, original.size() - from, original.substr(from)) == 0)
    return;
  std::fprintf(stderr, "%s: records changed by opening the table\n", path.c_str());
  std::abort();
}

}  // namespace
}  // namespace varkelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkelo;
  using namespace varkelo::fuzz;
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const TSplitInput parts =
      SplitAt(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), kMemoMarker);

  const bool upper = (options & kUpperCaseNames) != 0;
  const bool memoUpper = upper != ((options & kMemoOtherCase) != 0);
  const std::filesystem::path& folder = ScratchFolder();
  const std::filesystem::path table = folder / (upper ? "T.DBF" : "t.dbf");
  const std::array companions = {folder / "t.dbt", folder / "t.fpt", folder / "T.DBT",
                                 folder / "T.FPT"};
  for (const auto& name : {folder / "t.dbf", folder / "T.DBF"}) RemoveFile(name);
  for (const auto& name : companions) RemoveFile(name);

  WriteWholeFile(table, parts.Head);
  std::filesystem::path memo;
  if (parts.HasTail) {
    const std::uint8_t version = parts.Head.empty() ? 0 : static_cast<std::uint8_t>(parts.Head[0]);
    const std::uint8_t langId =
        parts.Head.size() > 29 ? static_cast<std::uint8_t>(parts.Head[29]) : 0;
    const TXBaseVersion family = ClassifyVersionByte(version, langId);
    const bool fox = IsFoxKind(family);
    memo = folder / (memoUpper ? (fox ? "T.FPT" : "T.DBT") : (fox ? "t.fpt" : "t.dbt"));
    WriteWholeFile(memo, parts.Tail);
  }

  try {
    ReadTable(table, options);
  } catch (const Exception&) {
    // The reader's answer to a damaged file.
  }
  if ((options & kReadWrite) != 0) {
    RequireRecordsKept(table, parts.Head);
  } else {
    RequireUnchanged(table, parts.Head);
    if (!memo.empty()) RequireUnchanged(memo, parts.Tail);
  }
  return 0;
}
