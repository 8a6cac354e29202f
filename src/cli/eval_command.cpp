// `varkelo-cli eval FILE.dbf EXPR [--recno N]`: evaluates a dBase expression
// on one record (default the first) and prints {"type": ..., "value": ...}:
// texts decoded from the table's code page to UTF-8, booleans, numbers, and
// dates as "YYYY-MM-DD" (with "THH:MM:SS" when there is a time of day). A
// text that does not compile prints the compiler's message and fails.
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "cli/commands.h"
#include "cli/file_errors.h"
#include "cli/output_buffer.h"
#include "codepage/code_page.h"
#include "data/canonical_value.h"
#include "dbf/core/dbf_common.h"
#include "dbf/expr/dbf_parser.h"
#include "dbf/file/dbf_file.h"
#include "transfer/export/json_text.h"
#include "transfer/source_table.h"

namespace varkelo::cli {

namespace {

struct TEvalOptions {
  std::string File;
  std::string Expression;
  std::int32_t RecNo = 1;
};

template <typename T>
void AppendNumber(std::string& out, T value) {
  char text[32];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendTwoDigits(std::string& out, char separator, int value) {
  if (separator != 0) out += separator;
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void AppendDate(std::string& out, TDateTime value) {
  // Outside years 1 to 9999 a date has no calendar form.
  if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0) {
    out += "null";
    return;
  }
  const TDateParts date = DecodeDate(value);
  out += '"';
  AppendIsoDay(out, date.Year, date.Month, date.Day);
  if (value != std::floor(value)) {
    const TTimeParts time = DecodeTime(value);
    AppendTwoDigits(out, 'T', time.Hour);
    AppendTwoDigits(out, ':', time.Minute);
    AppendTwoDigits(out, ':', time.Second);
  }
  out += '"';
}

void AppendText(std::string& out, std::string_view text, int codePage) {
  try {
    TCodePageConverter converter(codePage);
    AppendJsonString(out, converter.ToUtf8(text));
  } catch (const EConvertError&) {
    AppendJsonString(out, text);
  }
}

std::string ValueJson(TDbfParser& parser, const char* value, int codePage) {
  const TExpressionType type = parser.GetResultType();
  std::string out = "{\"type\":";
  AppendJsonString(out, ExpressionTypeName(type));
  out += ",\"value\":";
  if (value == nullptr) {
    out += "null";
  } else {
    switch (type) {
      case etInteger:
        AppendNumber(out, LoadRaw<std::int32_t>(value));
        break;
      case etLargeInt:
        AppendNumber(out, LoadRaw<std::int64_t>(value));
        break;
      case etFloat:
        if (const double number = LoadRaw<double>(value); std::isfinite(number))
          AppendCanonicalFloat(out, number);
        else
          out += "null";
        break;
      case etBoolean:
        out += value[0] != 0 ? "true" : "false";
        break;
      case etDateTime:
        AppendDate(out, LoadRaw<double>(value));
        break;
      case etString:
        AppendText(out, parser.ResultText(), codePage);
        break;
      default:
        out += "null";
        break;
    }
  }
  out += "}\n";
  return out;
}

void Eval(const TEvalOptions& options) {
  TDbfFile file;
  std::vector<std::uint8_t> record;
  WithFileNamedInErrors(options.File, [&] {
    file.SetFileName(SourcePath(options.File));
    file.SetMode(pfReadOnly);
    file.Open();
    record.resize(static_cast<std::size_t>(file.RecordSize()));
    const std::int32_t count = file.RecordCount();
    if (options.RecNo < 1 || options.RecNo > count ||
        !file.ReadWholeRecord(options.RecNo, record.data()))
      throw Exception("record " + std::to_string(options.RecNo) +
                      " does not exist (the table has " + std::to_string(count) + ")");
  });
  TDbfParser parser(file);
  parser.ParseExpression(options.Expression);
  const char* value = parser.ExtractFromBuffer(record);
  TOutputBuffer output;
  output.Text() = ValueJson(parser, value, file.UseCodePage());
  output.Flush();
}

}  // namespace

void AddEvalCommand(CLI::App& app) {
  CLI::App* eval = app.add_subcommand(
      "eval", "Evaluates a dBase expression on one record of a table and prints it as JSON");
  const auto options = std::make_shared<TEvalOptions>();
  eval->add_option("FILE", options->File, "The .dbf table (opened read-only)")->required();
  eval->add_option("EXPR", options->Expression, "The expression, e.g. \"UPPER(NAME)+DTOS(BORN)\"")
      ->required();
  eval->add_option("--recno", options->RecNo, "Physical record number, from 1 (default 1)");
  eval->callback([options] { Eval(*options); });
}

}  // namespace varkelo::cli
