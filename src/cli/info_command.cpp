// `varkelo-cli info FILE.dbf [--codepage N]`: what the table file says about itself, as one
// JSON object: family, level, code pages, counts, lengths, memo file, the
// production index's tags, fields (with their long names when the table's
// database container is there). A damaged index file, a .cdx beside the
// .mdx, a tag whose key does not compile, a container that is not there and
// what the open read past (a mended header, a code page guessed) are
// reported as warnings on the error output.
#include <charconv>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/file_errors.h"
#include "cli/output_buffer.h"
#include "cli/warnings.h"
#include "data/kinds/field_type.h"
#include "dbf/table_info.h"
#include "transfer/export/json_text.h"
#include "transfer/tables/table_opening.h"

namespace varkelo::cli {

namespace {

void AppendNumber(std::string& out, std::int64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendMember(std::string& out, std::string_view name, std::int64_t value) {
  AppendJsonString(out, name);
  out += ':';
  AppendNumber(out, value);
}

// The production index's tags: name, key expression, FOR clause (null when
// none), descending, unique, and whether the key compiled.
void AppendIndexes(std::string& out, const std::vector<TSourceIndexTag>& tags) {
  out += '[';
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const TSourceIndexTag& tag = tags[i];
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendJsonString(out, tag.Name);
    out += ",\"expression\":";
    AppendJsonString(out, tag.KeyExpression);
    out += ",\"for\":";
    if (tag.ForExpression.empty())
      out += "null";
    else
      AppendJsonString(out, tag.ForExpression);
    out += ",\"descending\":";
    out += tag.Descending ? "true" : "false";
    out += ",\"unique\":";
    out += tag.Unique ? "true" : "false";
    out += ",\"compiled\":";
    out += tag.KeyCompiled ? "true" : "false";
    out += '}';
  }
  out += ']';
}

std::string TableInfoJson(const TTableInfo& info) {
  std::string out = "{\"version\":";
  AppendJsonString(out, info.Version);
  out += ',';
  AppendMember(out, "level", info.Level);
  out += ',';
  AppendMember(out, "codepage", info.CodePage);
  out += ',';
  AppendMember(out, "fileCodepage", info.FileCodePage);
  out += ",\"codepageSource\":";
  AppendJsonString(out, info.CodePageSource);
  out += ',';
  AppendMember(out, "languageId", info.LanguageId);
  out += ',';
  AppendMember(out, "records", info.Records);
  out += ',';
  AppendMember(out, "headerLength", info.HeaderLength);
  out += ',';
  AppendMember(out, "recordLength", info.RecordLength);
  out += ",\"memo\":";
  if (info.MemoFile)
    AppendJsonString(out, *info.MemoFile);
  else
    out += "null";
  out += ",\"indexes\":";
  AppendIndexes(out, info.Tags);
  out += ",\"fields\":[";
  for (std::size_t i = 0; i < info.Fields.size(); ++i) {
    const TTableFieldInfo& field = info.Fields[i];
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendJsonString(out, field.Name);
    if (!field.LongName.empty()) {
      out += ",\"longName\":";
      AppendJsonString(out, field.LongName);
    }
    out += ",\"type\":";
    AppendJsonString(out, std::string_view(&field.Type, 1));
    out += ",\"kind\":";
    AppendJsonString(out, FieldTypeName(field.Kind));
    out += ',';
    AppendMember(out, "size", field.Size);
    out += ',';
    AppendMember(out, "precision", field.Precision);
    out += ',';
    AppendMember(out, "length", field.Length);
    out += ',';
    AppendMember(out, "decimals", field.Decimals);
    out += ',';
    AppendMember(out, "offset", field.Offset);
    out += '}';
  }
  out += "]}\n";
  return out;
}

}  // namespace

void AddInfoCommand(CLI::App& app, const TLanguage& language) {
  CLI::App* info = app.add_subcommand("info", language.Text(ctInfoDescription));
  const auto file = std::make_shared<std::string>();
  const auto codePage = std::make_shared<int>(0);
  info->add_option("FILE", *file, language.Text(ctReadOnlyTableHelp))->required();
  info->add_option("--codepage", *codePage, language.Text(ctCodePageHelp));
  info->callback([file, codePage, &language] {
    WithFileNamedInErrors(*file, [&file, &codePage, &language] {
      TDbfTable table;
      // The table opens without a damaged index; the user learns why it lists none.
      table.OnIndexDamaged = [&language](const std::string& message) {
        PrintWarning(language, message);
      };
      table.SetCodePageOverride(*codePage);
      OpenSourceTable(table, *file, saReadOnly);
      PrintOpenWarnings(table, language);
      const TTableInfo described = TableInfoOf(table);
      for (const std::string& note : described.IndexNotes) PrintWarning(language, note);
      TOutputBuffer output(language);
      output.Text() = TableInfoJson(described);
      output.Flush();
    });
  });
}

}  // namespace varkelo::cli
