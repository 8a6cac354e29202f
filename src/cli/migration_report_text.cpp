// The migration's report as text.
#include "cli/migration_report_text.h"

#include <algorithm>
#include <charconv>
#include <optional>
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

// The outcomes' words, in the order of TTableOutcome.
constexpr TCliText kOutcomeTexts[] = {
    ctOutcomeMatched,  ctOutcomeDiffers,        ctOutcomeFailed,      ctOutcomeStopped,
    ctOutcomeRefused,  ctOutcomeVerifiedBefore, ctOutcomeNotMigrated, ctOutcomeSynced,
    ctOutcomeReloaded, ctOutcomeSkipped};

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

using TRow = std::vector<std::string>;

// `numbers`: how many columns after the first hold numbers.
void PrintRows(const std::vector<TRow>& rows, std::size_t numbers, std::ostream& out) {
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
      const bool numeric = (i >= 1 && i <= numbers) || i == numbers + 2;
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

void PrintMigrationReport(const TMigrationReport& report, const TLanguage& language,
                          std::ostream& out, TReportKind kind) {
  const auto text = [&language](const std::optional<TMessage>& message) {
    return message ? language.Text(*message) : std::string();
  };
  const bool sync = kind == rkSync;
  std::vector<TRow> rows;
  if (sync)
    rows.push_back({language.Text(ctHeadingTable), language.Text(ctHeadingInserted),
                    language.Text(ctHeadingUpdated), language.Text(ctHeadingDeleted),
                    language.Text(ctHeadingUnchanged), language.Text(ctHeadingOutcome),
                    language.Text(ctHeadingTime), language.Text(ctHeadingErrors)});
  else
    rows.push_back({language.Text(ctHeadingTable), language.Text(ctHeadingRecords),
                    language.Text(ctHeadingRows), language.Text(ctHeadingOutcome),
                    language.Text(ctHeadingTime), language.Text(ctHeadingErrors)});
  for (const TTableReport& table : report.Tables) {
    TRow row = {table.Table};
    if (sync) {
      for (const std::int64_t count :
           {table.Inserted, table.Updated, table.Deleted, table.Unchanged})
        row.push_back(Count(count));
    } else {
      row.push_back(Count(table.Records));
      row.push_back(Count(table.Rows));
    }
    row.push_back(language.Text(kOutcomeTexts[table.Outcome]));
    row.push_back(Seconds(table.Seconds));
    row.push_back(table.Errors.empty() ? "" : FirstLine(language.Text(table.Errors.front())));
    rows.push_back(std::move(row));
  }
  PrintRows(rows, sync ? 4 : 2, out);
  for (const TTableReport& table : report.Tables) {
    for (const TMessage& error : table.Errors)
      out << table.Table << ": " << language.Text(error) << '\n';
    for (const TMessage& warning : table.Warnings)
      out << table.Table << ": " << language.Text(ctWarning, {language.Text(warning)}) << '\n';
  }
  for (const TRelationReport& relation : report.Relations) {
    if (relation.Created)
      out << language.Text(ctRelationCreated, {relation.Description});
    else if (relation.Existed)
      out << language.Text(ctRelationExisted, {relation.Description});
    else
      out << language.Text(ctRelationNotCreated, {relation.Description, text(relation.Problem)});
    out << '\n';
  }
  for (const TDefaultReport& value : report.Defaults) {
    const std::vector<std::string> args = {value.Table, value.Column, value.Expression,
                                           text(value.Problem)};
    out << language.Text(value.Applied ? ctDefaultSet : ctDefaultNotSet, args) << '\n';
  }
  for (const TMessage& warning : report.Warnings)
    out << language.Text(ctWarning, {language.Text(warning)}) << '\n';
  // The last word of each kind of run: stopped, matched, differs.
  constexpr TCliText kLastWords[][3] = {
      {ctMigrationStopped, ctMigrationMatched, ctMigrationDiffers},
      {ctVerifyStopped, ctVerifyMatched, ctVerifyDiffers},
      {ctSyncStopped, ctSyncMatched, ctSyncDiffers},
  };
  const TCliText(&words)[3] = kLastWords[kind];
  out << language.Text(report.Stopped        ? words[0]
                       : report.AllMatched() ? words[1]
                                             : words[2])
      << '\n';
  out << std::flush;
}

}  // namespace varkelo::cli
