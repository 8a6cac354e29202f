// Fuzz target of the delimited text readers. The input is one options byte,
// optionally a schema line, then the file. The line format functions are run
// on every line of it, and the file is opened read-only as a delimited (or
// plain fixed-format) table whose records are all read as text. Errors the
// tables raise are expected answers; a crash, a sanitizer report, a hang, an
// image of the wrong width or a changed file is a fault.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "delimited/delimited_line.h"
#include "delimited/delimited_table.h"
#include "delimited/fixed_format_table.h"
#include "delimited/text_lines.h"
#include "fuzz_support.h"

namespace varkelo::fuzz {
namespace {

// Options byte.
constexpr std::uint8_t kDelimiterBits = 0x03;  // ',' ';' tab '|'
constexpr std::uint8_t kFirstLineAsSchema = 0x04;
constexpr std::uint8_t kMultiLine = 0x08;
constexpr std::uint8_t kKeepSpaces = 0x10;
constexpr std::uint8_t kSchemaLine = 0x20;   // the input's first line is the Schema list
constexpr std::uint8_t kFixedFormat = 0x40;  // a fixed-format table instead

constexpr std::array kDelimiters = {',', ';', '\t', '|'};

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void RunLineFormat(std::string_view text, const TLineFormat& format) {
  static constexpr std::uint16_t kSizes[] = {0, 1, 7, 0, 300, 2};
  const std::vector<std::string> lines = SplitLines(text);
  for (const std::string& line : lines) {
    TrimText(line);
    for (std::size_t count = 0; count <= std::size(kSizes); count += 3) {
      const std::span<const std::uint16_t> sizes(kSizes, count);
      const std::size_t width = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
      const std::string image = DelimitedStoreToBuf(line, sizes, format);
      Require(image.size() == width, "record image of the wrong width");
      const std::string stored = DelimitedBufToStore(image, sizes, format);
      Require(DelimitedStoreToBuf(stored, sizes, format).size() == width,
              "record image of the wrong width after a round trip");
    }
    WriteSchemaLine(ReadSchemaNames(line, format.Delimiter), format.Delimiter);
  }
  JoinLines(lines);
}

void ReadTable(TFixedFormatTable& table, const std::string& path, std::uint8_t options,
               std::vector<std::string> schema) {
  table.SetFileName(path);
  table.SetReadOnly(true);
  table.SetTrimSpace((options & kKeepSpaces) == 0);
  table.SetSchema(std::move(schema));
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    for (int i = 0; i < table.FieldCount(); ++i) table.Fields()[i].AsString();
    table.RecNo();
  }
  for (table.Last(); !table.Bof(); table.Prior()) table.RecordCount();
  table.Close();
}

}  // namespace
}  // namespace varkelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkelo;
  using namespace varkelo::fuzz;
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char delimiter = kDelimiters[options & kDelimiterBits];
  std::vector<std::string> schema;
  if ((options & kSchemaLine) != 0) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    schema = ReadSchemaNames(text.substr(0, end), delimiter);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  RunLineFormat(text, TLineFormat{delimiter, (options & kMultiLine) != 0});

  const std::filesystem::path path = ScratchFolder() / "table.csv";
  WriteWholeFile(path, text);
  try {
    if ((options & kFixedFormat) != 0) {
      TFixedFormatTable table;
      ReadTable(table, path.string(), options, std::move(schema));
    } else {
      TDelimitedTable table;
      table.SetDelimiter(delimiter);
      table.SetFirstLineAsSchema((options & kFirstLineAsSchema) != 0);
      table.SetAllowMultiLine((options & kMultiLine) != 0);
      ReadTable(table, path.string(), options, std::move(schema));
    }
  } catch (const Exception&) {
    // The table's answer to a file it cannot read.
  }
  RequireUnchanged(path, text);
  RemoveFile(path);
  return 0;
}
