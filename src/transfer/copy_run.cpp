#include "transfer/copy_run.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "sql/sql_dialect.h"
#include "transfer/destination_script.h"
#include "transfer/field_name_check.h"
#include "transfer/insert_statement.h"
#include "transfer/source_fields.h"
#include "transfer/transfer_error.h"
#include "transfer/value_rule.h"

namespace varkelo {

namespace {

constexpr std::string_view kSerialKey = "idkey serial primary key";
constexpr std::string_view kSerialColumn = "idkey serial";
// Memory for sorting the keys when the primary key is built after a load.
constexpr std::int64_t kSortBytesPerKey = 100;
constexpr std::int64_t kMinSortKiB = 64 * 1024;
constexpr std::int64_t kMaxSortKiB = 1024 * 1024;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

// A failure on the source side still sends the records read before it, as
// the exact mode would have.
template <typename Step, typename Flush>
void FromSource(const Step& step, const Flush& flush) {
  try {
    step();
  } catch (...) {
    flush();
    throw;
  }
}

// Records per multi-row INSERT of the batch mode, within the protocol's
// limit on the parameters of one statement.
constexpr std::size_t kGroupRows = 100;
constexpr std::size_t kMostParameters = 65535;

// The batch mode's prepared INSERTs: one for a record, one for a group of them.
struct TPreparedInserts {
  std::string One;
  std::string Group;
  std::size_t GroupRows;
};

class TCopyRunner {
 public:
  TCopyRunner(TDataSet& source, TSqlConnection& connection, const TCopyRunOptions& options,
              const TCopyRunEvents& events);
  TCopyRunResult Run();

 private:
  void PrepareTable(bool bulkLoad);
  void RunInOneTransaction();
  void WithControlsDisabled(const std::function<void()>& work);
  // The exact and batch modes.
  void CopyRecords();
  // The current record's values into FValues: quoted literals, or the texts.
  void ReadValues(bool quote);
  void ExecuteOne(const std::string& statement);
  void SendBatch(std::vector<std::string>& statements);
  void CopyRecordsPrepared();
  std::vector<std::string> LiteralsOfRow(const std::vector<std::string>& values,
                                         std::size_t first) const;
  void SendPreparedBatch(const TPreparedInserts& prepared, const TInsertStatement& insert,
                         const std::vector<std::string>& values, std::size_t rows);
  void CopyThroughCopyIn();
  void Progress();
  void Tell(TStatementKind kind, const std::string& statement) const {
    if (FEvents.OnStatement) FEvents.OnStatement(kind, statement);
  }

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
  } else {
    PrepareTable(false);
    FSource.First();
    if (FOptions.Mode == cmBatch && FConnection.SupportsPrepared())
      WithControlsDisabled([this] { CopyRecordsPrepared(); });
    else
      WithControlsDisabled([this] { CopyRecords(); });
  }
  return FResult;
}

void TCopyRunner::WithControlsDisabled(const std::function<void()>& work) {
  FSource.DisableControls();
  try {
    work();
  } catch (...) {
    FSource.EnableControls();
    throw;
  }
  FSource.EnableControls();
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
        keyLine.replace(0, std::string_view(kSerialKey).size(), kSerialColumn);
        FKeyDeferred = true;
      }
      const std::string text = JoinLines(*script);
      Tell(skScript, text);
      FConnection.Execute(text);
      FResult.TableCreated = true;
    }
  }
  if (FOptions.EmptyTable) {
    const std::string text = "delete from " + FOptions.TableName;
    Tell(skDelete, text);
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
    if (load) WithControlsDisabled([this] { CopyThroughCopyIn(); });
    if (FKeyDeferred) {
      // Room to sort every key in memory, for this transaction only.
      const std::int64_t sortKiB = std::clamp<std::int64_t>(
          FResult.Records * kSortBytesPerKey / 1024, kMinSortKiB, kMaxSortKiB);
      FConnection.Execute("set local maintenance_work_mem = '" + std::to_string(sortKiB) + "kB'");
      FConnection.Execute("alter table " + FOptions.TableName + " add primary key (idkey)");
      // The keys went in as 1..n in record order, as the sequence would have
      // given them to a new table; the sequence goes on after them.
      FConnection.Execute("select setval(pg_get_serial_sequence(" +
                          QuoteLiteral(sdPostgreSql, FOptions.TableName) + ", 'idkey'), " +
                          std::to_string(FResult.Records) + ")");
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
  Progress();
}

void TCopyRunner::ReadValues(bool quote) {
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    std::string& text = quote ? FText : FValues[i];
    const TValueProblem problem = FieldValueText(*FFields[i], *FTableText, text);
    if (problem != vpNone) {
      const std::int64_t recNo = FSource.RecNo();
      throw ETransferError(ValueProblemMessage(
          problem, *FFields[i], recNo > 0 ? recNo : FResult.Records + 1, FTableText->CodePage()));
    }
    if (quote) FValues[i] = QuoteLiteral(FDialect, FText);
  }
}

void TCopyRunner::Progress() {
  if (FEvents.OnProgress) FEvents.OnProgress(FResult.Records, FTotal);
}

void TCopyRunner::ExecuteOne(const std::string& statement) {
  FConnection.Execute(statement);
  ++FResult.Records;
  Progress();
}

void TCopyRunner::CopyRecords() {
  const TInsertStatement insert(FOptions.TableName, FFieldNames);
  const std::size_t batchSize = FOptions.BatchSize > 0 ? FOptions.BatchSize : 1;
  std::vector<std::string> pending;
  std::string statement;
  const auto flush = [&] {
    if (!pending.empty()) SendBatch(pending);
  };
  while (!FSource.Eof()) {
    FromSource([&] { ReadValues(true); }, flush);
    insert.Build(FValues, statement);
    Tell(skInsert, statement);
    if (FOptions.Mode == cmExact) {
      ExecuteOne(statement);
    } else {
      pending.push_back(std::move(statement));
      if (pending.size() >= batchSize) SendBatch(pending);
    }
    FromSource([&] { FSource.Next(); }, flush);
  }
  flush();
}

void TCopyRunner::SendBatch(std::vector<std::string>& statements) {
  try {
    FConnection.ExecuteBatch(statements);
    FResult.Records += static_cast<std::int64_t>(statements.size());
    Progress();
  } catch (const ESqlBatchError&) {
    // Nothing of the batch stayed; one at a time, the statements before the
    // failing one stay as they would in the exact mode, and the failing one
    // raises its own error.
    for (const auto& statement : statements) ExecuteOne(statement);
  }
  statements.clear();
}

// The batch mode where the server can prepare the INSERT: each record's
// values fill parameters, which the server reads as it reads the quoted
// literals of the exact mode's statement, and whole groups of records go
// through one multi-row INSERT. The literal statements are built only to be
// told, and to replay a failed batch.
void TCopyRunner::CopyRecordsPrepared() {
  const TInsertStatement insert(FOptions.TableName, FFieldNames);
  const std::size_t perRow = FFields.size();
  const std::size_t groupRows =
      perRow == 0 ? 1 : std::clamp<std::size_t>(kMostParameters / perRow, 1, kGroupRows);
  const TPreparedInserts prepared{insert.ParameterText(1), insert.ParameterText(groupRows),
                                  groupRows};
  const std::size_t batchSize = FOptions.BatchSize > 0 ? FOptions.BatchSize : 1;
  // Strings are reused from batch to batch, so their room is kept.
  std::vector<std::string> values(batchSize * perRow);
  std::size_t rows = 0;
  std::string statement;
  const auto flush = [&] {
    if (rows > 0) SendPreparedBatch(prepared, insert, values, rows);
    rows = 0;
  };
  while (!FSource.Eof()) {
    FromSource([&] { ReadValues(false); }, flush);
    for (std::size_t i = 0; i < perRow; ++i) values[rows * perRow + i].swap(FValues[i]);
    if (FEvents.OnStatement) {
      insert.Build(LiteralsOfRow(values, rows * perRow), statement);
      Tell(skInsert, statement);
    }
    if (++rows == batchSize) flush();
    FromSource([&] { FSource.Next(); }, flush);
  }
  flush();
}

std::vector<std::string> TCopyRunner::LiteralsOfRow(const std::vector<std::string>& values,
                                                    std::size_t first) const {
  std::vector<std::string> literals;
  for (std::size_t i = 0; i < FFields.size(); ++i)
    literals.push_back(QuoteLiteral(FDialect, values[first + i]));
  return literals;
}

// The first `rows` records of `values` in one transaction: whole groups,
// then the records left one by one.
void TCopyRunner::SendPreparedBatch(const TPreparedInserts& prepared,
                                    const TInsertStatement& insert,
                                    const std::vector<std::string>& values, std::size_t rows) {
  const std::size_t perRow = FFields.size();
  const std::span<const std::string> all(values);
  std::vector<TPreparedExecution> executions;
  std::size_t row = 0;
  for (; row + prepared.GroupRows <= rows; row += prepared.GroupRows)
    executions.push_back({&prepared.Group, all.subspan(row * perRow, prepared.GroupRows * perRow)});
  for (; row < rows; ++row)
    executions.push_back({&prepared.One, all.subspan(row * perRow, perRow)});
  try {
    FConnection.ExecutePrepared(executions);
    FResult.Records += static_cast<std::int64_t>(rows);
    Progress();
  } catch (const ESqlBatchError&) {
    for (row = 0; row < rows; ++row) ExecuteOne(insert.Text(LiteralsOfRow(values, row * perRow)));
  }
}

void TCopyRunner::CopyThroughCopyIn() {
  std::string columns = FKeyDeferred ? "idkey" : "";
  for (const auto& name : FFieldNames) {
    if (!columns.empty()) columns += ", ";
    columns += name;
  }
  // Rows loaded into a table created in this transaction can go in frozen:
  // nobody else can see them before the commit, and the key's build after
  // the load then finds nothing to mark on them.
  const std::string statement = "copy " + FOptions.TableName + " (" + columns + ") from stdin" +
                                (FKeyDeferred ? " with (freeze)" : "");
  Tell(skCopy, statement);
  const auto copy = FConnection.BeginCopy(statement);
  const std::size_t reportEvery = FOptions.BatchSize > 0 ? FOptions.BatchSize : 1;
  std::int64_t sent = 0;
  while (!FSource.Eof()) {
    ReadValues(false);
    ++sent;
    if (FKeyDeferred) copy->AddField(std::to_string(sent));
    for (const auto& value : FValues) copy->AddField(value);
    copy->EndRow();
    if (FEvents.OnProgress && sent % static_cast<std::int64_t>(reportEvery) == 0)
      FEvents.OnProgress(sent, FTotal);
    FSource.Next();
  }
  FResult.Records = static_cast<std::int64_t>(copy->Finish());
}

}  // namespace

void CheckCopyRun(const TDataSet& source, const TSqlConnection& connection,
                  const TCopyRunOptions& options) {
  if (!source.Active())
    throw ETransferError(
        "La tabella sorgente non è aperta: selezionare di nuovo il file .DBF da importare.");
  if (options.TableName.empty())
    throw ETransferError("Non hai specificato il nome della tabella di destinazione.");
  if (!connection.Dialect())
    throw ETransferError("Tipo di server sconosciuto: \"" + connection.Protocol() +
                         "\" (ammessi: mssql, postgresql, postgresql-7, postgresql-8).");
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
