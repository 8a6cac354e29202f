// The migration's report as text.
#include "cli/migration_report_text.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace varkelo::cli {

namespace {

std::string Count(std::int64_t value) {
  return value < 0 ? "-" : std::to_string(value);
}

std::string Seconds(double value) {
  char digits[32];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1).ptr;
  return std::string(digits, end) + "s";
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

using TRow = std::vector<std::string>;

void PrintRows(const std::vector<TRow>& rows, std::ostream& out) {
  std::vector<std::size_t> widths;
  for (const TRow& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], row[i].size());
    }
  for (const TRow& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Numbers to the right, text to the left; the last column unpadded.
      const std::string padding(widths[i] - row[i].size(), ' ');
      const bool numeric = i == 1 || i == 2 || i == 4;
      if (i + 1 == row.size())
        line += row[i];
      else
        line += (numeric ? padding + row[i] : row[i] + padding) + "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

}  // namespace

void PrintMigrationReport(const TMigrationReport& report, std::ostream& out) {
  std::vector<TRow> rows = {{"table", "records", "rows", "checksum matched", "time", "errors"}};
  for (const TTableReport& table : report.Tables)
    rows.push_back({table.Table, Count(table.Records), Count(table.Rows),
                    std::string(OutcomeText(table.Outcome)), Seconds(table.Seconds),
                    table.Errors.empty() ? "" : FirstLine(table.Errors.front())});
  PrintRows(rows, out);
  for (const TTableReport& table : report.Tables) {
    for (const std::string& error : table.Errors) out << table.Table << ": " << error << '\n';
    for (const std::string& warning : table.Warnings)
      out << table.Table << ": warning: " << warning << '\n';
  }
  for (const TRelationReport& relation : report.Relations) {
    out << "relation " << relation.Description << ": ";
    if (relation.Created)
      out << "foreign key created";
    else if (relation.Existed)
      out << "foreign key already there";
    else
      out << "not created: " << relation.Problem;
    out << '\n';
  }
  for (const TDefaultReport& value : report.Defaults) {
    out << "default " << value.Table << "." << value.Column << " = " << value.Expression << ": "
        << (value.Applied ? "set" : "not set: " + value.Problem) << '\n';
  }
  for (const std::string& warning : report.Warnings) out << "warning: " << warning << '\n';
  if (report.Stopped)
    out << "Migrazione interrotta: per riprendere, lo stesso comando con --resume.\n";
  else if (report.AllMatched())
    out << "Migrazione terminata: ogni tabella corrisponde.\n";
  else
    out << "Migrazione terminata: non tutte le tabelle corrispondono.\n";
  out << std::flush;
}

}  // namespace varkelo::cli
