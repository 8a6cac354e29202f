// Comparing a migrated table with its file, and finding where they part.
#include "transfer/migration/table_verification.h"

#include <algorithm>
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
  TWalkSetting(TDbfTable& table, bool shown) : FTable(table), FBefore(table.ShowDeleted()) {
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
  TDbfTable& FTable;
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

std::string ReadBackStatement(const TServerFamily& family, const TPlannedTable& planned,
                              const std::vector<TVerifiedColumn>& columns) {
  std::vector<std::string> texts;
  for (const TVerifiedColumn& column : columns) texts.push_back(column.Reading.Expression);
  return family.Migration()->ReadBackStatement(planned.QuotedName, texts);
}

class TVerifier {
 public:
  TVerifier(TDbfTable& table, const TPlannedTable& planned, TSqlConnection& connection,
            const TRunOptions& options)
      : FTable(table),
        FPlanned(planned),
        FConnection(connection),
        FForms(*connection.Family()->Migration()),
        FIncludeDeleted(options.IncludeDeleted),
        FText(OpenTableText(table, table.CodePage())),
        FWriter(table, options.Columns == ctTyped, *FText),
        FColumns(VerifiedColumns(*connection.Family(), planned, table.FormatSettings(), options)),
        FRespelt(std::any_of(FColumns.begin(), FColumns.end(), [](const TVerifiedColumn& column) {
          return !column.Reading.Spellings.empty();
        })) {}

  TVerification Verify(const std::function<bool()>& stop) {
    const TWalkSetting walk(FTable, FIncludeDeleted);
    FTable.First();
    bool stopped = false;
    for (const std::string_view setting : FForms.ReadBackSettings())
      FConnection.Execute(std::string(setting));
    FConnection.ReadCopy(ReadBackStatement(*FConnection.Family(), FPlanned, FColumns),
                         [&](std::string_view row) {
                           if (++FResult.Rows % kStopEvery == 0 && stop && stop()) {
                             stopped = true;
                             return false;
                           }
                           ReadRow(row);
                           return true;
                         });
    if (stopped) return FResult;
    for (; !FTable.Eof(); FTable.Next()) {
      ++FResult.Records;
      if (!FResult.Difference) RecordDifference(miRecordMissingOnServer, {});
    }
    FResult.Checksum = Md5Hex(FChecksum.Finish()).substr(0, 16);
    FResult.Matched = !FResult.Difference && FResult.Records == FResult.Rows;
    return FResult;
  }

 private:
  // The row at the position last counted, against the record there.
  void ReadRow(std::string_view row) {
    FChecksum.Add(row);
    FChecksum.Add("\n");
    if (FTable.Eof()) {
      if (!FResult.Difference) RowWithoutRecord();
      return;
    }
    ++FResult.Records;
    if (!FResult.Difference) {
      SentRow();
      if (row != FSent) Compare(row);
    }
    FTable.Next();
  }

  // The current record's row as the run sent it, without its line feed.
  void SentRow() {
    FSent.clear();
    if (const std::optional<TValueFailure> failure = FWriter.AppendRow(FSent))
      throw ETransferError(ValueProblemMessage(failure->Problem,
                                               FTable.Fields()[static_cast<int>(failure->Field)],
                                               FTable.RecNo(), FText->CodePage()));
    FSent.pop_back();
    if (FIncludeDeleted) FSent.append(FTable.IsDeleted() ? "\ttrue" : "\tfalse");
    if (FRespelt) Respell();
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

  // A row read back unlike the one sent: their values, which the server may
  // have escaped otherwise (control characters), compared one by one.
  void Compare(std::string_view row) {
    const bool read = SplitCopyRow(row, FServerValues);
    SplitCopyRow(FSent, FSentValues);
    for (std::size_t i = 0; i < FColumns.size(); ++i)
      if (!read || i >= FServerValues.size() || i >= FSentValues.size() ||
          FServerValues[i] != FSentValues[i])
        return ColumnDifference(i);
  }

  void ColumnDifference(std::size_t column) {
    const std::string& name = FColumns[column].Name;
    RecordDifference(miValueDiffersOnServer, name);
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

  void RowWithoutRecord() {
    TDifference& difference = FResult.Difference.emplace();
    difference.Record = FResult.Rows;
    difference.Text = {miRowWithoutRecord, {difference.Record}};
  }

  TDbfTable& FTable;
  const TPlannedTable& FPlanned;
  TSqlConnection& FConnection;
  const TMigrationForms& FForms;
  const bool FIncludeDeleted;
  std::unique_ptr<TTableText> FText;
  TCopyRowWriter FWriter;
  const std::vector<TVerifiedColumn> FColumns;
  // Some column's values are spelt otherwise when read back.
  const bool FRespelt;
  TMd5 FChecksum;
  std::string FSent;
  std::string FRespelling;
  std::vector<std::optional<std::string>> FServerValues;
  std::vector<std::optional<std::string>> FSentValues;
  TVerification FResult;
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

TVerification VerifyTable(TDbfTable& table, const TPlannedTable& planned,
                          TSqlConnection& connection, const TRunOptions& options,
                          const std::function<bool()>& stop) {
  return TVerifier(table, planned, connection, options).Verify(stop);
}

}  // namespace varkelo
