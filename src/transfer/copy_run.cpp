#include "transfer/copy_run.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "sql/sql_dialect.h"
#include "sql/sql_lines.h"
#include "transfer/destination_script.h"
#include "transfer/field_name_check.h"
#include "transfer/record_strategy.h"
#include "transfer/source_fields.h"
#include "transfer/transfer_error.h"
#include "transfer/value_rule.h"

namespace varkelo {

namespace {

constexpr std::string_view kSerialKey = "idkey serial primary key";
constexpr std::string_view kSerialColumn = "idkey serial";
constexpr std::string_view kKeyColumn = "idkey";
// Memory for sorting the keys when the primary key is built after a load.
constexpr std::int64_t kSortBytesPerKey = 100;
constexpr std::int64_t kMinSortKiB = 64 * 1024;
constexpr std::int64_t kMaxSortKiB = 1024 * 1024;

class TCopyRunner {
 public:
  TCopyRunner(TDataSet& source, TSqlConnection& connection, const TCopyRunOptions& options,
              const TCopyRunEvents& events);
  TCopyRunResult Run();

 private:
  void PrepareTable(bool bulkLoad);
  void RunInOneTransaction();
  void CopyRecords(TRecordStrategy& strategy);
  // The current record's values into FValues: quoted literals, or the texts.
  void ReadValues(bool quote);
  TRunTarget Target() { return {FConnection, FEvents, FResult, FTotal, FDialect}; }

  TDataSet& FSource;
  TSqlConnection& FConnection;
  const TCopyRunOptions& FOptions;
  const TCopyRunEvents& FEvents;
  TSqlDialect FDialect = sdPostgreSql;
  std::vector<TSourceField> FFieldList;
  std::vector<TField*> FFields;
  std::vector<std::string> FFieldNames;
  std::unique_ptr<TTableText> FTableText;
  std::vector<std::string> FValues;
  std::string FText;
  std::int64_t FTotal = 0;
  // Records read in this run so far, the current one included: k.
  std::int64_t FRecordsRead = 0;
  // The created table's primary key is still to be added (copy mode).
  bool FKeyDeferred = false;
  TCopyRunResult FResult;
};

TCopyRunner::TCopyRunner(TDataSet& source, TSqlConnection& connection,
                         const TCopyRunOptions& options, const TCopyRunEvents& events)
    : FSource(source), FConnection(connection), FOptions(options), FEvents(events) {}

TCopyRunResult TCopyRunner::Run() {
  CheckCopyRun(FSource, FConnection, FOptions);
  FDialect = *FConnection.Dialect();
  FFieldList = SourceFields(FSource);
  FTableText = std::make_unique<TTableText>(FOptions.SourceCodePage);
  for (const auto& field : FSource.Fields()) {
    FFields.push_back(field.get());
    FFieldNames.push_back(field->FieldName());
  }
  FValues.resize(FFields.size());
  FTotal = FSource.RecordCount();

  FConnection.SetDateOrder(DateOrderOf(FSource.FormatSettings()));
  if (FOptions.Mode == cmCopy) {
    RunInOneTransaction();
    return FResult;
  }
  PrepareTable(false);
  FSource.First();
  const TRunTarget target = Target();
  const auto strategy =
      FOptions.Mode == cmBatch
          ? MakeBatchStrategy(target, FOptions.TableName, FFieldNames, FOptions.BatchSize)
          : MakeExactStrategy(target, FOptions.TableName, FFieldNames);
  CopyRecords(*strategy);
  return FResult;
}

void TCopyRunner::PrepareTable(bool bulkLoad) {
  if (FOptions.CreateTable) {
    auto script = BuildDestinationScript(FConnection.Protocol(), FOptions.TableName, FFieldList,
                                         FSource.FormatSettings());
    if (FConnection.TableExists(FOptions.TableName)) {
      FResult.TableExisted = true;
    } else {
      if (bulkLoad) {
        // The same table without its primary key, which is added after the
        // load: building an index at once is far cheaper than row by row.
        std::string& keyLine = (*script)[2];
        keyLine.replace(0, kSerialKey.size(), kSerialColumn);
        FKeyDeferred = true;
      }
      const std::string text = StatementText(*script);
      Target().Tell(skScript, text);
      FConnection.Execute(text);
      FResult.TableCreated = true;
    }
  }
  if (FOptions.EmptyTable) {
    const std::string text = "delete from " + FOptions.TableName;
    Target().Tell(skDelete, text);
    FConnection.Execute(text);
    FResult.TableEmptied = true;
  }
}

void TCopyRunner::RunInOneTransaction() {
  FSource.First();
  const bool load = !FSource.Eof();
  FConnection.StartTransaction();
  try {
    PrepareTable(load);
    if (load) {
      const TRunTarget target = Target();
      const auto strategy = MakeCopyInStrategy(target, FOptions.TableName, FFieldNames,
                                               FKeyDeferred, FOptions.BatchSize);
      CopyRecords(*strategy);
    }
    if (FResult.Stopped) {
      // The copy stream is dropped with its strategy above; all or nothing.
      FConnection.Rollback();
      FResult = {.Stopped = true};
      return;
    }
    if (FKeyDeferred) {
      // Room to sort every key in memory, for this transaction only.
      const std::int64_t sortKiB = std::clamp<std::int64_t>(
          FResult.Records * kSortBytesPerKey / 1024, kMinSortKiB, kMaxSortKiB);
      FConnection.Execute(SortMemoryStatement(sortKiB));
      FConnection.Execute(AddPrimaryKeyStatement(FOptions.TableName, kKeyColumn));
      // The keys went in as 1..n in record order, as the sequence would have
      // given them to a new table; the sequence goes on after them.
      FConnection.Execute(SetSerialStatement(FOptions.TableName, kKeyColumn, FResult.Records));
    }
    FConnection.Commit();
  } catch (...) {
    // The first failure is the one to report; a rollback that fails too
    // (a lost connection) has nothing left to undo.
    try {
      FConnection.Rollback();
    } catch (const std::exception&) {
    }
    throw;
  }
  Target().Progress(FResult.Records);
}

// The one record loop of every mode. The updating of the controls bound to
// the source is off while it walks the table.
void TCopyRunner::CopyRecords(TRecordStrategy& strategy) {
  const bool quoted = strategy.QuotedValues();
  // A failure on the source side still sends the records read before it.
  const auto fromSource = [&strategy](const auto& step) {
    try {
      step();
    } catch (...) {
      strategy.Flush();
      throw;
    }
  };
  FSource.DisableControls();
  try {
    while (!FSource.Eof()) {
      if (FEvents.ShouldStop && strategy.Idle() && FEvents.ShouldStop()) {
        FResult.Stopped = true;
        break;
      }
      ++FRecordsRead;
      fromSource([this, quoted] { ReadValues(quoted); });
      strategy.Add(FValues);
      fromSource([this] { FSource.Next(); });
    }
    if (!FResult.Stopped) strategy.Finish();
  } catch (...) {
    FSource.EnableControls();
    throw;
  }
  FSource.EnableControls();
}

void TCopyRunner::ReadValues(bool quote) {
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    std::string& text = quote ? FText : FValues[i];
    const TValueProblem problem = FieldValueText(*FFields[i], *FTableText, text);
    if (problem != vpNone) {
      const std::int64_t recNo = FSource.RecNo();
      throw ETransferError(ValueProblemMessage(
          problem, *FFields[i], recNo > 0 ? recNo : FRecordsRead, FTableText->CodePage()));
    }
    if (quote) FValues[i] = QuoteLiteral(FDialect, FText);
  }
}

}  // namespace

void CheckCopyRun(const TDataSet& source, const TSqlConnection& connection,
                  const TCopyRunOptions& options) {
  if (!source.Active())
    throw ETransferError(
        "La tabella sorgente non è aperta: selezionare di nuovo il file .DBF da importare.");
  if (options.TableName.empty())
    throw ETransferError("Non hai specificato il nome della tabella di destinazione.");
  if (!connection.Dialect()) throw ETransferError(UnknownServerKindMessage(connection.Protocol()));
  if (options.Mode == cmCopy && !connection.SupportsCopy())
    throw ETransferError("La modalità copy è disponibile solo per PostgreSQL.");
  CheckFieldNames(SourceFields(source));
  // Opening the conversion is the test of the code page.
  [[maybe_unused]] const TTableText conversion(options.SourceCodePage);
}

std::optional<TCopyMode> CopyModeOfName(std::string_view name) {
  if (name == "exact") return cmExact;
  if (name == "batch") return cmBatch;
  if (name == "copy") return cmCopy;
  return std::nullopt;
}

TCopyRunResult RunCopy(TDataSet& source, TSqlConnection& connection, const TCopyRunOptions& options,
                       const TCopyRunEvents& events) {
  return TCopyRunner(source, connection, options, events).Run();
}

std::string ProgressText(std::int64_t done, std::int64_t total) {
  return "Importati " + std::to_string(done) + " su " + std::to_string(total);
}

}  // namespace varkelo
