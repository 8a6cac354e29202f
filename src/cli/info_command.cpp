// `varkelo-cli info FILE.dbf`: what the table file says about itself, as one
// JSON object: family, level, code pages, counts, lengths, memo file, the
// production index's tags, fields. A damaged index file is reported as a
// warning on the error output.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/file_errors.h"
#include "cli/output_buffer.h"
#include "data/kinds/field_type.h"
#include "dbf/memo/memo_file_variants.h"
#include "transfer/export/json_text.h"
#include "transfer/source_table.h"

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

// The memo file's name, or null when the table has none or it is missing.
void AppendMemo(std::string& out, const TDbfFile& file) {
  const TMemoFile* memo = file.MemoFile();
  if (memo == nullptr || dynamic_cast<const TNullMemoFile*>(memo) != nullptr) {
    out += "null";
    return;
  }
  AppendJsonString(out, std::filesystem::path(memo->FileName()).filename().string());
}

// The production index's tags: name, key expression, FOR clause (null when
// none), descending, unique, and whether the key compiled.
void AppendIndexes(std::string& out, const TDbfTable& table) {
  out += '[';
  bool first = true;
  for (const TDbfIndexDef& def : table.IndexDefs()) {
    if (!def.Temporary) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    AppendJsonString(out, def.IndexFile);
    out += ",\"expression\":";
    AppendJsonString(out, def.SortField);
    out += ",\"for\":";
    if (def.ForExpression.empty())
      out += "null";
    else
      AppendJsonString(out, def.ForExpression);
    out += ",\"descending\":";
    out += def.Has(ixDescending) ? "true" : "false";
    out += ",\"unique\":";
    out += def.Has(ixUnique) || def.Has(ixPrimary) ? "true" : "false";
    out += ",\"compiled\":";
    out += def.KeyCompiled ? "true" : "false";
    out += '}';
  }
  out += ']';
}

std::string TableInfo(TDbfTable& table) {
  const TDbfFile& file = *table.DbfFile();
  std::string out = "{\"version\":";
  AppendJsonString(out, XBaseVersionName(file.DbfVersion()));
  out += ',';
  AppendMember(out, "level", table.TableLevel());
  out += ',';
  AppendMember(out, "codepage", table.CodePage());
  out += ',';
  AppendMember(out, "fileCodepage", file.FileCodePage());
  out += ',';
  AppendMember(out, "languageId", table.LanguageId());
  out += ',';
  AppendMember(out, "records", table.RecordCount());
  out += ',';
  AppendMember(out, "headerLength", file.HeaderSize());
  out += ',';
  AppendMember(out, "recordLength", file.RecordSize());
  out += ",\"memo\":";
  AppendMemo(out, file);
  out += ",\"indexes\":";
  AppendIndexes(out, table);
  out += ",\"fields\":[";
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TDbfFieldDef& def = *table.DbfFieldDef(i);
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendJsonString(out, table.Fields()[i].FieldName());
    out += ",\"type\":";
    const char letter = static_cast<char>(def.NativeFieldType());
    AppendJsonString(out, std::string_view(&letter, 1));
    out += ",\"kind\":";
    AppendJsonString(out, FieldTypeName(def.FieldType()));
    out += ',';
    AppendMember(out, "size", def.Size());
    out += ',';
    AppendMember(out, "precision", def.Precision());
    out += ',';
    AppendMember(out, "offset", def.Offset());
    out += '}';
  }
  out += "]}\n";
  return out;
}

}  // namespace

void AddInfoCommand(CLI::App& app, const TLanguage& language) {
  CLI::App* info = app.add_subcommand("info", language.Text(ctInfoDescription));
  const auto file = std::make_shared<std::string>();
  info->add_option("FILE", *file, language.Text(ctReadOnlyTableHelp))->required();
  info->callback([file, &language] {
    WithFileNamedInErrors(*file, [&file, &language] {
      TDbfTable table;
      // The table opens without a damaged index; the user learns why it lists none.
      table.OnIndexDamaged = [&language](const std::string& message) {
        std::cerr << "varkelo-cli: " << language.Text(ctWarning, {message}) << '\n';
      };
      OpenSourceTable(table, *file, saReadOnly);
      TOutputBuffer output(language);
      output.Text() = TableInfo(table);
      output.Flush();
    });
  });
}

}  // namespace varkelo::cli
