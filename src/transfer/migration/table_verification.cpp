// Comparing a migrated table with its file, and finding where they part.
#include "transfer/migration/table_verification.h"

#include <string_view>
#include <vector>

#include "base/md5.h"
#include "sql/core/copy_text.h"
#include "transfer/migration/record_texts.h"
#include "transfer/schema/destination_script.h"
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

class TVerifier {
 public:
  TVerifier(TDbfTable& table, const TPlannedTable& planned, TSqlConnection& connection,
            const TMigrationOptions& options)
      : FTable(table),
        FPlanned(planned),
        FConnection(connection),
        FForms(*connection.Family()->Migration),
        FIncludeDeleted(options.IncludeDeleted),
        FLocal(table, options.Typed, options.IncludeDeleted) {
    const TServerFamily& family = *connection.Family();
    const TColumnTyping typing = options.Typed ? ctTyped : ctPlain;
    for (const TSourceField& field : planned.Fields)
      AddColumn(family, field.Name,
                DestinationColumnType(family, field, table.FormatSettings(), typing));
    if (options.IncludeDeleted)
      AddColumn(family, std::string(kDeletedColumn),
                ColumnType(family, ftBoolean, ctTyped, std::nullopt));
  }

  TVerification Verify(const std::function<bool()>& stop) {
    const TWalkSetting setting(FTable, FIncludeDeleted);
    FTable.First();
    TMd5 checksum;
    bool stopped = false;
    FConnection.Execute(std::string(FForms.ReadBackSetting));
    FConnection.ReadCopy(FForms.ReadBackStatement(FPlanned.QuotedName, FTexts),
                         [&](std::string_view row) {
                           ++FResult.Rows;
                           checksum.Add(row);
                           checksum.Add("\n");
                           if (FResult.Rows % kStopEvery == 0 && stop && stop()) {
                             stopped = true;
                             return false;
                           }
                           if (FTable.Eof()) {
                             if (!FResult.Difference) RowWithoutRecord();
                             return true;
                           }
                           ++FResult.Records;
                           if (!FResult.Difference) Compare(row);
                           FTable.Next();
                           return true;
                         });
    if (stopped) return FResult;
    for (; !FTable.Eof(); FTable.Next()) {
      ++FResult.Records;
      if (!FResult.Difference) RecordDifference(": manca sul server", {});
    }
    FResult.Checksum = Md5Hex(checksum.Finish()).substr(0, 16);
    FResult.Matched = !FResult.Difference && FResult.Records == FResult.Rows;
    return FResult;
  }

 private:
  void AddColumn(const TServerFamily& family, const std::string& name,
                 const std::string& columnType) {
    const std::optional<std::string> text =
        ColumnTextExpression(family, columnType, ColumnName(family, name));
    if (!text)
      throw ETransferError("La colonna " + name + " non ha una forma da verificare sul server.");
    FTexts.push_back(*text);
    FColumns.push_back(name);
  }

  // The current record against the row read back at its position.
  void Compare(std::string_view row) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      const std::optional<std::string_view> local = FLocal.Text(i);
      if (at > row.size()) return ColumnDifference(i);
      const std::size_t end = std::min(row.find('\t', at), row.size());
      const std::string_view field = row.substr(at, end - at);
      at = end + 1;
      bool same = false;
      if (field == kCopyNull)
        same = !local;
      else if (local && field.find('\\') == std::string_view::npos)
        same = field == *local;
      else if (local)
        same = UnescapeCopyField(field, FUnescaped) && FUnescaped == *local;
      if (!same) return ColumnDifference(i);
    }
  }

  void ColumnDifference(std::size_t column) {
    RecordDifference(", colonna " + FColumns[column] + ": il valore sul server è diverso",
                     FColumns[column]);
  }

  // The current record, at the position last counted, and what differs there.
  void RecordDifference(const std::string& what, std::string column) {
    TDifference& difference = FResult.Difference.emplace();
    difference.Record = FResult.Records;
    difference.RecNo = FTable.RecNo();
    difference.Column = std::move(column);
    difference.Text = "record " + std::to_string(difference.Record) + " (n. " +
                      std::to_string(difference.RecNo) + " nel file)" + what;
  }

  void RowWithoutRecord() {
    TDifference& difference = FResult.Difference.emplace();
    difference.Record = FResult.Rows;
    difference.Text =
        "la riga " + std::to_string(difference.Record) + " sul server non ha un record nel file";
  }

  TDbfTable& FTable;
  const TPlannedTable& FPlanned;
  TSqlConnection& FConnection;
  const TMigrationForms& FForms;
  const bool FIncludeDeleted;
  TRecordTexts FLocal;
  // The columns' canonical text expressions, and their names, unquoted.
  std::vector<std::string> FTexts;
  std::vector<std::string> FColumns;
  std::string FUnescaped;
  TVerification FResult;
};

}  // namespace

TVerification VerifyTable(TDbfTable& table, const TPlannedTable& planned,
                          TSqlConnection& connection, const TMigrationOptions& options,
                          const std::function<bool()>& stop) {
  return TVerifier(table, planned, connection, options).Verify(stop);
}

}  // namespace varkelo
