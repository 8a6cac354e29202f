// Comparing a migrated table with its file, and finding where they part.
#include "transfer/migration/table_verification.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "base/md5.h"
#include "sql/core/copy_text.h"
#include "sql/families/column_naming.h"
#include "sql/families/column_types.h"
#include "transfer/schema/destination_script.h"
#include "transfer/values/copy_row.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

constexpr std::int64_t kStopEvery = 4096;

// The records flagged deleted shown for a walk that sent them, and the
// table's controls off during it; both as they were after it.
class TWalkSetting {
 public:
  TWalkSetting(TSourceTable& table, bool shown) : FTable(table), FBefore(table.ShowDeleted()) {
    if (shown != FBefore) FTable.SetShowDeleted(shown);
    FTable.DisableControls();
  }
  ~TWalkSetting() {
    FTable.EnableControls();
    if (FTable.ShowDeleted() != FBefore) FTable.SetShowDeleted(FBefore);
  }
  TWalkSetting(const TWalkSetting&) = delete;
  TWalkSetting& operator=(const TWalkSetting&) = delete;

 private:
  TSourceTable& FTable;
  const bool FBefore;
};

struct TVerifiedColumn {
  // Unquoted.
  std::string Name;
  // The expression giving back the column's value in the form sent, and
  // the values it spells otherwise.
  TColumnReading Reading;
};

std::vector<TVerifiedColumn> VerifiedColumns(const TServerFamily& family,
                                             const TPlannedTable& planned,
                                             const TFormatSettings& settings,
                                             const TRunOptions& options) {
  std::vector<TVerifiedColumn> columns;
  const auto add = [&](const std::string& name, const std::string& columnType) {
    std::optional<TColumnReading> reading =
        ColumnReading(family, columnType, ColumnName(family, name));
    if (!reading) throw ETransferError({miColumnNotVerifiable, {name}});
    columns.push_back({name, std::move(*reading)});
  };
  const TColumnTyping typing = options.Columns;
  for (const TSourceField& field : planned.Fields)
    add(field.Name, DestinationColumnType(family, field, settings, typing));
  if (options.IncludeDeleted)
    add(std::string(kDeletedColumn), ColumnType(family, ftBoolean, ctTyped, std::nullopt));
  return columns;
}

// The key column first, then each column's canonical text.
std::string ReadBackStatement(const TServerFamily& family, const TPlannedTable& planned,
                              const std::vector<TVerifiedColumn>& columns) {
  std::vector<std::string> texts = {ColumnName(family, kKeyColumn)};
  for (const TVerifiedColumn& column : columns) texts.push_back(column.Reading.Expression);
  return family.Migration()->ReadBackStatement(planned.QuotedName, texts);
}

// The key a row read back begins with; -1 when it has none.
std::int64_t RowKey(std::string_view row, std::string_view& values) {
  const std::size_t tab = row.find('\t');
  const std::string_view key = row.substr(0, tab);
  values = tab == std::string_view::npos ? std::string_view() : row.substr(tab + 1);
  std::int64_t number = -1;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
  return error == std::errc() && end == key.data() + key.size() ? number : -1;
}

class TVerifier {
 public:
  TVerifier(TSourceTable& table, const TPlannedTable& planned, TSqlConnection& connection,
            const TRunOptions& options, TRowMending* mending)
      : FTable(table),
        FPlanned(planned),
        FConnection(connection),
        FForms(*connection.Family()->Migration()),
        FIncludeDeleted(options.IncludeDeleted),
        FMending(mending),
        FText(OpenTableText(table, table.CodePage())),
        FWriter(table, options.Columns == ctTyped, *FText),
        FColumns(VerifiedColumns(*connection.Family(), planned, table.FormatSettings(), options)),
        FRespelt(std::any_of(FColumns.begin(), FColumns.end(), [](const TVerifiedColumn& column) {
          return !column.Reading.Spellings.empty();
        })) {}

  TVerification Verify(const std::function<bool()>& stop) {
    const TWalkSetting walk(FTable, FIncludeDeleted);
    FTable.First();
    const auto stopping = [&] {
      if (++FSteps % kStopEvery == 0 && stop && stop()) FResult.Stopped = true;
      return FResult.Stopped;
    };
    for (const std::string_view setting : FForms.ReadBackSettings())
      FConnection.Execute(std::string(setting));
    FConnection.ReadCopy(ReadBackStatement(*FConnection.Family(), FPlanned, FColumns),
                         [&](std::string_view row) {
                           ++FResult.Rows;
                           if (stopping()) return false;
                           ReadRow(row, stopping);
                           return !FResult.Stopped;
                         });
    while (!FResult.Stopped && !FTable.Eof() && !stopping()) RecordWithoutRow();
    if (FResult.Stopped) return FResult;
    FResult.Checksum = Md5Hex(FChecksum.Finish()).substr(0, 16);
    if (FMending) FResult.FileChecksum = Md5Hex(FFileChecksum.Finish()).substr(0, 16);
    FResult.Matched = FResult.Missing == 0 && FResult.Extra == 0 && FResult.Changed == 0;
    return FResult;
  }

 private:
  // The row against the record of its number; the records before that
  // number have no row.
  template <typename TStopping>
  void ReadRow(std::string_view row, const TStopping& stopping) {
    FChecksum.Add(row);
    FChecksum.Add("\n");
    std::string_view values;
    const std::int64_t key = RowKey(row, values);
    while (!FTable.Eof() && FTable.RecNo() < key) {
      if (stopping()) return;
      RecordWithoutRow();
    }
    if (FTable.Eof() || FTable.RecNo() != key) return RowWithoutRecord(key);
    ++FResult.Records;
    SentRow();
    if (values != FSent && Compare(values)) {
      ++FResult.Changed;
      if (FMending) FMending->Update(Sendable());
    }
    FTable.Next();
  }

  void RecordWithoutRow() {
    ++FResult.Records;
    ++FResult.Missing;
    if (!FResult.Difference) RecordDifference(miRecordMissingOnServer, {});
    SentRow();
    if (FMending) FMending->Insert(Sendable());
    FTable.Next();
  }

  void RowWithoutRecord(std::int64_t key) {
    ++FResult.Extra;
    if (FMending) FMending->Delete(key);
    if (FResult.Difference) return;
    TDifference& difference = FResult.Difference.emplace();
    difference.Record = key;
    difference.Text = {miRowWithoutRecord, {key}};
  }

  // The current record's row as the run sent it, without its line feed and
  // key, in the spellings the server prints; for a sync, the row as sent
  // into FSendable and the row as it will be read back into the file's
  // checksum.
  void SentRow() {
    FSent.clear();
    if (const std::optional<TValueFailure> failure = FWriter.AppendRow(FSent))
      throw ETransferError(ValueProblemMessage(failure->Problem,
                                               FTable.Fields()[static_cast<int>(failure->Field)],
                                               FTable.RecNo(), FText->CodePage()));
    FSent.pop_back();
    if (FIncludeDeleted) FSent.append(FPlanned.Fields.empty() ? "" : "\t").append(DeletedFlag());
    if (FMending) FSendable = FSent;
    if (FRespelt) Respell();
    if (!FMending) return;
    FFileChecksum.Add(std::to_string(FTable.RecNo()));
    if (!FColumns.empty()) FFileChecksum.Add("\t");
    FFileChecksum.Add(FSent);
    FFileChecksum.Add("\n");
  }

  std::string_view DeletedFlag() const { return FTable.IsDeleted() ? "true" : "false"; }

  // The row as sent, the record's number last.
  std::string_view Sendable() {
    if (!FColumns.empty()) FSendable += '\t';
    FSendable += std::to_string(FTable.RecNo());
    return FSendable;
  }

  // The values the server prints otherwise, as it prints them.
  void Respell() {
    FRespelling.clear();
    std::size_t at = 0;
    for (const TVerifiedColumn& column : FColumns) {
      const std::size_t end = std::min(FSent.find('\t', at), FSent.size());
      std::string_view value(FSent.data() + at, end - at);
      for (const TSpelling& spelling : column.Reading.Spellings)
        if (value == spelling.Sent) value = spelling.Read;
      if (at > 0) FRespelling += '\t';
      FRespelling.append(value);
      if (end == FSent.size()) break;
      at = end + 1;
    }
    FSent.swap(FRespelling);
  }

  // Values read back unlike those sent, which the server may have escaped
  // otherwise (control characters), compared one by one: whether one
  // differs, the first named when it is the table's first difference.
  bool Compare(std::string_view values) {
    const bool read = SplitCopyRow(values, FServerValues);
    SplitCopyRow(FSent, FSentValues);
    for (std::size_t i = 0; i < FColumns.size(); ++i)
      if (!read || i >= FServerValues.size() || i >= FSentValues.size() ||
          FServerValues[i] != FSentValues[i]) {
        if (!FResult.Difference) RecordDifference(miValueDiffersOnServer, FColumns[i].Name);
        return true;
      }
    return false;
  }

  // The current record, at the position last counted, and what differs there.
  // `what` takes the record, its number in the file and the column.
  void RecordDifference(TMessageId what, std::string column) {
    TDifference& difference = FResult.Difference.emplace();
    difference.Record = FResult.Records;
    difference.RecNo = FTable.RecNo();
    difference.Column = std::move(column);
    difference.Text = {what, {difference.Record, difference.RecNo, difference.Column}};
  }

  TSourceTable& FTable;
  const TPlannedTable& FPlanned;
  TSqlConnection& FConnection;
  const TMigrationForms& FForms;
  const bool FIncludeDeleted;
  TRowMending* const FMending;
  std::unique_ptr<TTableText> FText;
  TCopyRowWriter FWriter;
  const std::vector<TVerifiedColumn> FColumns;
  // Some column's values are spelt otherwise when read back.
  const bool FRespelt;
  TMd5 FChecksum;
  TMd5 FFileChecksum;
  std::string FSent;
  std::string FSendable;
  std::string FRespelling;
  std::vector<std::optional<std::string>> FServerValues;
  std::vector<std::optional<std::string>> FSentValues;
  TVerification FResult;
  std::int64_t FSteps = 0;
};

}  // namespace

std::vector<std::string> ReadBackStatements(const TServerFamily& family,
                                            const TPlannedTable& planned,
                                            const TFormatSettings& settings,
                                            const TRunOptions& options) {
  const std::span<const std::string_view> session = family.Migration()->ReadBackSettings();
  std::vector<std::string> statements(session.begin(), session.end());
  statements.push_back(
      ReadBackStatement(family, planned, VerifiedColumns(family, planned, settings, options)));
  return statements;
}

TVerification VerifyTable(TSourceTable& table, const TPlannedTable& planned,
                          TSqlConnection& connection, const TRunOptions& options,
                          const std::function<bool()>& stop, TRowMending* mending) {
  return TVerifier(table, planned, connection, options, mending).Verify(stop);
}

}  // namespace varkelo
