// `varkelo-cli eval FILE.dbf EXPR [--recno N]`: evaluates a dBase expression
// on one record (default the first) and prints {"type": ..., "value": ...}:
// the value in the typed form the dump prints (data/kinds/typed_forms.h), texts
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
#include "data/kinds/canonical_text.h"
#include "data/kinds/field_kind_traits.h"
#include "dbf/core/dbf_common.h"
#include "dbf/dbf_table.h"
#include "dbf/expr/dbf_parser.h"
#include "transfer/export/json_text.h"
#include "transfer/tables/table_opening.h"

namespace varkelo::cli {

namespace {

struct TEvalOptions {
  std::string File;
  std::string Expression;
  std::int32_t RecNo = 1;
};

// The result in the typed form of its kind (the forms the dump prints).
TValueText ResultText(const TDbfParser& parser, const char* value, std::string& scratch) {
  const TFormatSettings settings = TFormatSettings::Iso();
  const auto typed = [&](TFieldType kind, const void* native) {
    TValueText text;
    FieldKindTraits(kind).Typed.Native(native, 0, {settings}, scratch, text);
    return text;
  };
  switch (parser.GetResultType()) {
    case etInteger:
      return typed(ftInteger, value);
    case etLargeInt:
      return typed(ftLargeint, value);
    case etFloat:
      return typed(ftFloat, value);
    case etBoolean: {
      const std::int16_t flag = value[0] != 0 ? 1 : 0;
      return typed(ftBoolean, &flag);
    }
    case etDateTime: {
      scratch.clear();
      const TCanonicalKind kind = AppendCanonicalDayOrDateTime(scratch, LoadRaw<double>(value));
      return {kind, scratch};
    }
    case etString:
      return {ckText, parser.ResultText()};
    default:
      return {};
  }
}

std::string ValueJson(const TDbfParser& parser, const char* value, int codePage) {
  std::string out = "{\"type\":";
  AppendJsonString(out, ExpressionTypeName(parser.GetResultType()));
  out += ",\"value\":";
  std::string scratch;
  const TValueText result = value == nullptr ? TValueText{} : ResultText(parser, value, scratch);
  switch (result.Kind) {
    case ckNull:
      out += "null";
      break;
    case ckNumber:
    case ckBoolean:
      out += result.Text;
      break;
    case ckText:
      AppendJsonString(out, TCodePageConverter(codePage).ToUtf8(result.Text));
      break;
    default:
      AppendJsonString(out, result.Text);
      break;
  }
  out += "}\n";
  return out;
}

void Eval(const TEvalOptions& options, const TLanguage& language) {
  TDbfTable table;
  WithFileNamedInErrors(options.File, [&] {
    // Any record of the file, those flagged deleted too.
    table.SetShowDeleted(true);
    OpenSourceTable(table, options.File, saReadOnly);
    const std::int32_t count = table.RecordCount();
    if (options.RecNo >= 1 && options.RecNo <= count) table.SetRecNo(options.RecNo);
    if (options.RecNo < 1 || options.RecNo > count || table.RecNo() != options.RecNo)
      throw Exception(
          language.Text(ctRecordMissing, {std::to_string(options.RecNo), std::to_string(count)}));
  });
  const std::unique_ptr<TDbfParser> parser = table.NewExpressionParser();
  parser->ParseExpression(options.Expression);
  const char* value = parser->ExtractFromBuffer(table.CurrentRecordImage());
  TOutputBuffer output(language);
  output.Text() = ValueJson(*parser, value, table.CodePage());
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
