// `varkelo-cli eval FILE.dbf EXPR [--recno N]`: evaluates a dBase expression
// on one record (default the first) and prints {"type": ..., "value": ...}:
// the value in the canonical form the dump prints (canonical_value.h), texts
// decoded from the table's code page to UTF-8, dates as days when they have
// no time of day. A text that does not compile prints the compiler's message
// and fails.
#include <memory>
#include <string>
#include <vector>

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

// The result in the canonical form of its kind (the forms the dump prints).
TCanonicalKind AppendResult(TDbfParser& parser, const char* value, std::string& out) {
  switch (parser.GetResultType()) {
    case etInteger:
      return AppendCanonicalValue(vlInt32, value, 0, out);
    case etLargeInt:
      return AppendCanonicalValue(vlInt64, value, 0, out);
    case etFloat:
      return AppendCanonicalValue(vlDouble, value, 0, out);
    case etBoolean: {
      const std::int16_t flag = value[0] != 0 ? 1 : 0;
      return AppendCanonicalValue(vlBoolean, &flag, 0, out);
    }
    case etDateTime:
      return AppendCanonicalDayOrDateTime(LoadRaw<double>(value), out);
    case etString:
      out += parser.ResultText();
      return ckText;
    default:
      return ckNull;
  }
}

std::string ValueJson(TDbfParser& parser, const char* value, int codePage) {
  std::string out = "{\"type\":";
  AppendJsonString(out, ExpressionTypeName(parser.GetResultType()));
  out += ",\"value\":";
  std::string form;
  switch (value == nullptr ? ckNull : AppendResult(parser, value, form)) {
    case ckNull:
      out += "null";
      break;
    case ckNumber:
    case ckBoolean:
      out += form;
      break;
    case ckText:
      AppendJsonString(out, TCodePageConverter(codePage).ToUtf8(form));
      break;
    default:
      AppendJsonString(out, form);
      break;
  }
  out += "}\n";
  return out;
}

void Eval(const TEvalOptions& options, const TLanguage& language) {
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
      throw Exception(
          language.Text(ctRecordMissing, {std::to_string(options.RecNo), std::to_string(count)}));
  });
  TDbfParser parser(file);
  parser.ParseExpression(options.Expression);
  const char* value = parser.ExtractFromBuffer(record);
  TOutputBuffer output(language);
  output.Text() = ValueJson(parser, value, file.UseCodePage());
  output.Flush();
}

}  // namespace

void AddEvalCommand(CLI::App& app, const TLanguage& language) {
  CLI::App* eval = app.add_subcommand("eval", language.Text(ctEvalDescription));
  const auto options = std::make_shared<TEvalOptions>();
  eval->add_option("FILE", options->File, language.Text(ctReadOnlyTableHelp))->required();
  eval->add_option("EXPR", options->Expression, language.Text(ctExpressionHelp))->required();
  eval->add_option("--recno", options->RecNo, language.Text(ctPhysicalRecNoHelp));
  eval->callback([options, &language] { Eval(*options, language); });
}

}  // namespace varkelo::cli
