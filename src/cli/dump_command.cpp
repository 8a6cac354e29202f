// `varkelo-cli dump FILE.dbf [--format jsonl|csv] [--text-forms]
// [--show-deleted] [--codepage N] [--filter EXPR]`: every record of a table, streamed: one
// record is held at a time, whatever the size of the table.
#include <memory>
#include <string>

#include "base/exceptions.h"
#include "cli/commands.h"
#include "cli/file_errors.h"
#include "cli/output_buffer.h"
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
};

// The dump reads the table once from start to end: records come in blocks of this size.
constexpr std::size_t kReadAhead = 1 << 20;

void Dump(const TDumpOptions& options) {
  const std::unique_ptr<TSourceTable> opened = NewSourceTable();
  TSourceTable& table = *opened;
  table.SetShowDeleted(options.ShowDeleted);
  table.SetReadAhead(kReadAhead);
  OpenSourceTable(table, options.File, saReadOnly);
  if (!options.Filter.empty()) {
    table.SetFilterText(options.Filter);
    table.SetFiltered(true);
  }
  const int codePage = options.CodePage != 0 ? options.CodePage : table.CodePage();
  TRecordExport records(table,
                        options.Format == "csv" ? TExportFormat::efCsv : TExportFormat::efJsonl,
                        options.TextForms, codePage);
  TOutputBuffer output;
  try {
    records.AppendHeader(output.Text());
    for (table.First(); !table.Eof(); table.Next()) {
      records.AppendRecord(output.Text());
      output.Commit();
    }
  } catch (const EConvertError&) {
    throw Exception("code page " + std::to_string(codePage) +
                    " cannot be converted here; choose another with --codepage");
  }
  output.Flush();
}

}  // namespace

void AddDumpCommand(CLI::App& app) {
  CLI::App* dump = app.add_subcommand(
      "dump", "Prints the records of a DBF table as JSON lines (after a field list) or CSV");
  const auto options = std::make_shared<TDumpOptions>();
  dump->add_option("FILE", options->File, "The .dbf table (opened read-only)")->required();
  dump->add_option("--format", options->Format, "jsonl (default) or csv")
      ->check(CLI::IsMember({"jsonl", "csv"}));
  dump->add_flag("--text-forms", options->TextForms,
                 "Values in the wizard's text forms instead of typed values");
  dump->add_flag("--show-deleted", options->ShowDeleted, "Include records flagged deleted");
  dump->add_option("--codepage", options->CodePage,
                   "Code page to read text in instead of the table's (e.g. 1252, 850)");
  dump->add_option("--filter", options->Filter,
                   "Only records for which this dBase expression holds, e.g. \"QTY > 5 AND "
                   "CITY = 'Roma'\" (texts compared without trailing blanks, '*' as a wildcard "
                   "at either end)");
  dump->callback([options] { WithFileNamedInErrors(options->File, [&] { Dump(*options); }); });
}

}  // namespace varkelo::cli
