// `varkelo-cli dump FILE.dbf [--format jsonl|csv] [--text-forms]
// [--show-deleted] [--codepage N] [--filter EXPR] [--order TAG] [--ndx FILE]
// [--missing-memo error|null]`: every record of a table, streamed: one record
// is held at a time, whatever the size of the table. The records come in the
// file's order, or in the key order of a tag (--order) or of a single-index
// file (--ndx alone). What the open read past, and the values read as null
// for want of a readable one, are warnings.
#include <memory>
#include <string>

#include "base/exceptions.h"
#include "cli/commands.h"
#include "cli/file_errors.h"
#include "cli/output_buffer.h"
#include "cli/parser_language.h"
#include "cli/run_arguments.h"
#include "cli/warnings.h"
#include "transfer/export/record_export.h"
#include "transfer/tables/table_opening.h"

namespace varkelo::cli {

namespace {

struct TDumpOptions {
  std::string File;
  std::string Format = "jsonl";
  bool TextForms = false;
  bool ShowDeleted = false;
  int CodePage = 0;
  std::string Filter;
  TMissingMemo MissingMemo = mmError;
  std::string Order;
  std::string Ndx;
};

// The dump reads the table once from start to end: records come in blocks of this size.
constexpr std::size_t kReadAhead = 1 << 20;

void Dump(const TDumpOptions& options, const TLanguage& language) {
  const std::unique_ptr<TSourceTable> opened = NewSourceTable();
  TSourceTable& table = *opened;
  table.SetShowDeleted(options.ShowDeleted);
  table.SetReadAhead(kReadAhead);
  table.SetCodePageOverride(options.CodePage);
  table.SetMissingMemo(options.MissingMemo);
  if (!options.Ndx.empty()) table.AddIndexFile(options.Ndx);
  OpenSourceTable(table, options.File, saReadOnly);
  PrintOpenWarnings(table, language);
  table.SetOrder(options.Order.empty() ? options.Ndx : options.Order);
  if (!options.Filter.empty()) {
    table.SetFilterText(options.Filter);
    table.SetFiltered(true);
  }
  const int codePage = table.CodePage();
  TRecordExport records(table,
                        options.Format == "csv" ? TExportFormat::efCsv : TExportFormat::efJsonl,
                        options.TextForms, codePage);
  TOutputBuffer output(language);
  try {
    records.AppendHeader(output.Text());
    for (table.First(); !table.Eof(); table.Next()) {
      records.AppendRecord(output.Text());
      output.Commit();
    }
  } catch (const EConvertError&) {
    throw Exception(language.Text(ctCodePageUnavailable, {std::to_string(codePage)}));
  }
  output.Flush();
  for (const std::string& warning : table.ValueWarnings()) PrintWarning(language, warning);
}

}  // namespace

void AddDumpCommand(CLI::App& app, const TLanguage& language) {
  CLI::App* dump = app.add_subcommand("dump", language.Text(ctDumpDescription));
  const auto options = std::make_shared<TDumpOptions>();
  dump->add_option("FILE", options->File, language.Text(ctReadOnlyTableHelp))->required();
  dump->add_option("--format", options->Format, language.Text(ctFormatHelp))
      ->check(OneOf({"jsonl", "csv"}, language));
  dump->add_flag("--text-forms", options->TextForms, language.Text(ctTextFormsHelp));
  dump->add_flag("--show-deleted", options->ShowDeleted, language.Text(ctShowDeletedHelp));
  dump->add_option("--codepage", options->CodePage, language.Text(ctCodePageHelp));
  dump->add_option("--filter", options->Filter, language.Text(ctFilterHelp));
  dump->add_option("--order", options->Order, language.Text(ctOrderHelp));
  dump->add_option("--ndx", options->Ndx, language.Text(ctDumpNdxHelp));
  AddMissingMemoOption(*dump, options->MissingMemo, language);
  dump->callback([options, &language] {
    WithFileNamedInErrors(options->File, [&] { Dump(*options, language); });
  });
}

}  // namespace varkelo::cli
