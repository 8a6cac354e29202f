// Fuzz target of the expression compiler. The input is one options byte, then
// the expression's text, compiled over a dBase IV or (options bit 0) a Visual
// FoxPro table with the options' settings (letter case, partial matching,
// string mode) by a table parser or (bit 5) an index key parser, and
// evaluated on every record. A compiler error is the answer to a text that
// does not compile; a crash, a sanitizer report, a hang or a result larger
// than its buffer is a fault.
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbf/file/dbf_file.h"
#include "dbf/index/cdx_tag_header.h"
#include "dbf/index/dbf_index_parser.h"
#include "fuzz_support.h"
#include "fuzz_tables.h"

namespace varkelo::fuzz {
namespace {

constexpr std::uint8_t kVisualFoxPro = 0x01;
constexpr std::uint8_t kCaseSensitive = 0x02;
constexpr std::uint8_t kPartialMatch = 0x04;
constexpr std::uint8_t kStringModeShift = 3;  // two bits: raw, ANSI, ANSI trimmed
constexpr std::uint8_t kIndexParser = 0x20;

std::filesystem::path TableFile(bool visualFoxPro) {
  const std::filesystem::path path = ScratchFolder() / (visualFoxPro ? "vfp.dbf" : "dbase.dbf");
  if (!std::filesystem::exists(path))
    WriteWholeFile(path, visualFoxPro ? VisualFoxProTableBytes(0) : DbaseTableBytes(0));
  return path;
}

void Evaluate(TDbfFile& file, TDbfParser& parser, const std::string& text) {
  parser.ParseExpression(text);
  parser.GetResultType();
  parser.GetResultLen();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.RecordSize()));
  for (std::int32_t recNo = 1; recNo <= file.RecordCount(); ++recNo) {
    file.ReadRecord(recNo, record.data());
    if (parser.ExtractFromBuffer(record) == nullptr) continue;
    const std::string_view result = parser.ResultText();
    RequireAtMost(result.size(), static_cast<std::int64_t>(parser.ExpResult().Size()),
                  "a result larger than its buffer");
  }
}

}  // namespace
}  // namespace varkelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkelo;
  using namespace varkelo::fuzz;
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const bool visualFoxPro = (options & kVisualFoxPro) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TDbfFile file;
  file.SetFileName(TableFile(visualFoxPro).string());
  file.SetMode(pfReadOnly);
  file.Open();
  std::unique_ptr<TDbfParser> parser;
  if ((options & kIndexParser) != 0)
    parser = std::make_unique<TDbfIndexParser>(
        file, visualFoxPro ? kMaxCdxKeyLength : kMaxIndexKeyLength);
  else
    parser = std::make_unique<TDbfParser>(file);
  try {
    parser->SetCaseInsensitive((options & kCaseSensitive) == 0);
    parser->SetPartialMatch((options & kPartialMatch) != 0);
    const int mode = (options >> kStringModeShift) & 0x03;
    parser->SetStringFieldMode(mode == 1 ? smAnsi : (mode == 2 ? smAnsiTrim : smRaw));
    Evaluate(file, *parser, text);
  } catch (const Exception&) {
    // The compiler's answer to a text that does not compile.
  }
  return 0;
}
