// Comparing a migrated table with its file, and finding where they part.
#include "transfer/migration/table_verification.h"

#include <algorithm>
#include <charconv>
#include <future>
#include <vector>

#include "transfer/migration/local_checksum.h"
#include "transfer/schema/destination_script.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

constexpr std::int64_t kLeastBlockRows = 1024;
constexpr std::int64_t kMostBlocks = 1024;

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  while (true) {
    const std::size_t comma = text.find(',');
    parts.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

std::int64_t WholeNumber(const std::string& text) {
  std::int64_t number = -1;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

std::string Hex(std::uint64_t number) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, number >>= 4)
    hex[static_cast<std::size_t>(i)] = kDigits[number & 0xF];
  return hex;
}

class TVerifier {
 public:
  TVerifier(TDbfTable& table, const TPlannedTable& planned, TSqlConnection& connection,
            const TMigrationOptions& options)
      : FPlanned(planned),
        FConnection(connection),
        FForms(*connection.Family()->Migration),
        FLocal(table, options.Typed, options.IncludeDeleted) {
    const TServerFamily& family = *connection.Family();
    const TColumnTyping typing = options.Typed ? ctTyped : ctPlain;
    for (const TSourceField& field : planned.Fields)
      AddColumn(family, field.Name,
                DestinationColumnType(family, field, table.FormatSettings(), typing));
    if (options.IncludeDeleted)
      AddColumn(family, std::string(kDeletedColumn),
                ColumnType(family, ftBoolean, ctTyped, std::nullopt));
    FBlockRows = std::max(kLeastBlockRows, (planned.RecordCount + kMostBlocks - 1) / kMostBlocks);
  }

  TVerification Verify(const std::function<bool()>& stop) {
    // The file is read while the server computes.
    auto local =
        std::async(std::launch::async, [this, &stop] { return FLocal.Checksum(FBlockRows, stop); });
    std::vector<std::string> serverBlocks;
    try {
      serverBlocks = Split(FConnection.SelectValue(
          FForms.BlockSumsStatement(FPlanned.QuotedName, FTexts, FBlockRows)));
    } catch (...) {
      local.wait();
      throw;
    }
    const TLocalChecksum checksum = local.get();
    FResult.Records = checksum.Records;
    FResult.Checksum = Hex(checksum.Total());
    FResult.Rows = 0;
    for (const std::string& entry : serverBlocks) FResult.Rows += WholeNumber(entry);
    std::size_t block = 0;
    while (block < serverBlocks.size() && block < checksum.BlockSums.size() &&
           serverBlocks[block] == LocalBlock(checksum, block))
      ++block;
    FResult.Matched = FResult.Records == FResult.Rows && block == serverBlocks.size() &&
                      block == checksum.BlockSums.size();
    if (!FResult.Matched && !(stop && stop())) FResult.Difference = FirstDifference(block);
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

  // Block b of the local side as the server's statement writes it: "count:sum".
  std::string LocalBlock(const TLocalChecksum& checksum, std::size_t block) const {
    const std::int64_t first = static_cast<std::int64_t>(block) * FBlockRows;
    const std::int64_t rows = std::min(FBlockRows, checksum.Records - first);
    return std::to_string(rows) + ":" + std::to_string(checksum.BlockSums[block]);
  }

  TDifference FirstDifference(std::size_t block) {
    const std::int64_t first = static_cast<std::int64_t>(block) * FBlockRows + 1;
    const std::int64_t last = first + FBlockRows - 1;
    const std::vector<std::string> serverRows = Split(FConnection.SelectValue(
        FForms.RowHashesStatement(FPlanned.QuotedName, FTexts, first, last)));
    const std::vector<TLocalRow> localRows = FLocal.Rows(first, last);
    std::size_t row = 0;
    while (row < serverRows.size() && row < localRows.size() &&
           serverRows[row] == localRows[row].Hash)
      ++row;
    TDifference difference;
    difference.Record = first + static_cast<std::int64_t>(row);
    if (row >= localRows.size()) {
      difference.Text =
          "la riga " + std::to_string(difference.Record) + " sul server non ha un record nel file";
      return difference;
    }
    difference.RecNo = localRows[row].RecNo;
    const std::string record = "record " + std::to_string(difference.Record) + " (n. " +
                               std::to_string(difference.RecNo) + " nel file)";
    if (row >= serverRows.size()) {
      difference.Text = record + ": manca sul server";
      return difference;
    }
    const std::vector<std::string> serverColumns = Split(FConnection.SelectValue(
        FForms.ColumnHashesStatement(FPlanned.QuotedName, FTexts, difference.Record)));
    const std::vector<std::string> localColumns =
        FLocal.ColumnHashes(difference.Record).value_or(std::vector<std::string>{});
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      if (i < serverColumns.size() && i < localColumns.size() &&
          serverColumns[i] == localColumns[i])
        continue;
      difference.Column = FColumns[i];
      difference.Text = record + ", colonna " + FColumns[i] + ": il valore sul server è diverso";
      return difference;
    }
    // Every column the same: the row stands at another position.
    difference.Text = record + ": la riga sul server è in un'altra posizione";
    return difference;
  }

  const TPlannedTable& FPlanned;
  TSqlConnection& FConnection;
  const TMigrationForms& FForms;
  TLocalTable FLocal;
  std::vector<std::string> FTexts;
  // The columns' names, unquoted, in the same order.
  std::vector<std::string> FColumns;
  std::int64_t FBlockRows = kLeastBlockRows;
  TVerification FResult;
};

}  // namespace

TVerification VerifyTable(TDbfTable& table, const TPlannedTable& planned,
                          TSqlConnection& connection, const TMigrationOptions& options,
                          const std::function<bool()>& stop) {
  return TVerifier(table, planned, connection, options).Verify(stop);
}

}  // namespace varkelo
