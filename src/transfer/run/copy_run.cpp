// The copy run: its checks, the table's preparation, the resume and the one
// record loop over the mode's strategy.
#include "transfer/run/copy_run.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "data/kinds/field_kind_traits.h"
#include "sql/core/sql_lines.h"
#include "sql/core/sql_literal.h"
#include "sql/families/bulk_load_forms.h"
#include "sql/families/column_naming.h"
#include "sql/families/column_types.h"
#include "sql/families/family_registry.h"
#include "transfer/messages/unknown_server_kind.h"
#include "transfer/run/record_strategy.h"
#include "transfer/schema/destination_script.h"
#include "transfer/schema/field_name_check.h"
#include "transfer/schema/source_fields.h"
#include "transfer/values/copy_row.h"
#include "transfer/values/literal_row.h"
#include "transfer/values/table_text.h"
#include "transfer/values/transfer_error.h"
#include "transfer/values/value_rule.h"

namespace varkelo {

namespace {

// Memory for sorting the keys when the primary key is built after a load.
constexpr std::int64_t kSortBytesPerKey = 100;
constexpr std::int64_t kMinSortKiB = 64 * 1024;
constexpr std::int64_t kMaxSortKiB = 1024 * 1024;

// The fields as the run names their columns: the options' names where given.
std::vector<TSourceField> RunFields(const TDataSet& source, int codePage,
                                    const TRunOptions& options) {
  std::vector<TSourceField> fields = SourceFields(source, codePage);
  if (options.ColumnNames.empty()) return fields;
  if (options.ColumnNames.size() != fields.size())
    throw ETransferError({miColumnNamesMismatch, {options.ColumnNames.size(), fields.size()}});
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i].Name = options.ColumnNames[i];
  return fields;
}

// The table whose deletion flags a run that includes deleted records sends
// (CheckCopyRun refuses a source without them for such a run).
TSourceTable* DeletionSource(TSourceTable& source, const TRunOptions& options) {
  return options.IncludeDeleted ? &source : nullptr;
}

// The table's controls off while it lives, told what changed at its end.
class TControlsOff {
 public:
  explicit TControlsOff(TDataSet& table) : FTable(table) { FTable.DisableControls(); }
  ~TControlsOff() { FTable.EnableControls(); }
  TControlsOff(const TControlsOff&) = delete;
  TControlsOff& operator=(const TControlsOff&) = delete;

 private:
  TDataSet& FTable;
};

// A record read in this run: k in record order and its number in the table.
struct TReadRecord {
  std::int64_t Record;
  std::int64_t RecNo;
};

class TCopyRunner {
 public:
  TCopyRunner(TSourceTable& source, int sourceCodePage, TSqlConnection& connection,
              const TRunOptions& options, const TCopyRunEvents& events, TCopyRunResult& result);
  void Run();

 private:
  void Copy();
  void SendRecords();
  void GoOnAfterRecordNumbers();
  void PrepareTable(bool bulkLoad);
  void RunInOneTransaction();
  template <typename TStrategy>
  void CopyRecords(TStrategy& strategy);
  // The current record in the strategy's form: literals into FLiterals, or a
  // row of COPY text into the strategy's text.
  void ReadRecord(TLiteralStrategy&) { ReadValues(); }
  void AddRecord(TLiteralStrategy& strategy) { strategy.Add(FLiterals->Values()); }
  void ReadRecord(TCopyRowStrategy& strategy);
  void AddRecord(TCopyRowStrategy& strategy) { strategy.RowAdded(); }
  // The current record's values into FLiterals as quoted literals.
  void ReadValues();
  // Whether the current record is flagged deleted, as the deleted column takes it.
  std::string_view DeletedFlag() const { return FDeletionSource->IsDeleted() ? "true" : "false"; }
  [[noreturn]] void ValueRefused(TValueProblem problem, const TField& field);
  // The columns a bulk load fills, with the fields whose values go as bytes
  // (not as hex text to a text column).
  std::vector<TLoadColumn> LoadColumns() const;
  TRunTarget Target() { return {FConnection, *FFamily, FEvents, FResult, FTotal}; }
  // Which binary fields an existing destination keeps in columns of
  // another type than bytes.
  void ReadBinaryColumns();
  // Moves the source past the records the table holds, checking the last.
  void SkipStoredRecords();
  void CheckStoredRow(std::int64_t record, std::int64_t lastKey);
  std::int64_t NumberOf(const std::string& statement, std::string_view what);
  [[noreturn]] void RefuseResume(TMessage why) const;
  // Drops the records read that are committed by now.
  void ForgetStored();
  // Where the run ended, into the result.
  void NoteEnd();

  TSourceTable& FSource;
  // The source when its deleted records go too, with their flags.
  TSourceTable* FDeletionSource = nullptr;
  const int FSourceCodePage;
  TSqlConnection& FConnection;
  const TRunOptions& FOptions;
  const TCopyRunEvents& FEvents;
  const TServerFamily* FFamily = nullptr;
  std::vector<TSourceField> FFieldList;
  std::vector<TField*> FFields;
  std::vector<std::string> FFieldNames;
  std::unique_ptr<TTableText> FTableText;
  std::unique_ptr<TCopyRowWriter> FRowWriter;
  std::unique_ptr<TValueWriter> FLiteralWriter;
  std::unique_ptr<TLiteralRow> FLiterals;
  // Binary fields whose existing column is no bytes column (a text column):
  // their bytes go as hex text, which such a column keeps as it is.
  std::vector<bool> FBytesAsText;
  std::int64_t FTotal = 0;
  // Records read in this run so far, the current one included: k.
  std::int64_t FRecordsRead = 0;
  // The statement that adds the created table's primary key after the load
  // (copy mode).
  std::optional<std::string> FDeferredKey;
  // The family's bulk load is there and the server takes it.
  bool FBulkLoad = false;
  TCopyRunResult& FResult;
  // Records read in this run and not yet committed, oldest first; in the
  // copy mode only the first and the last.
  std::deque<TReadRecord> FUnstored;
  // The record whose value could not be read, and its field.
  std::int64_t FProblemRecord = 0;
  std::string FProblemField;
};

TCopyRunner::TCopyRunner(TSourceTable& source, int sourceCodePage, TSqlConnection& connection,
                         const TRunOptions& options, const TCopyRunEvents& events,
                         TCopyRunResult& result)
    : FSource(source),
      FSourceCodePage(sourceCodePage),
      FConnection(connection),
      FOptions(options),
      FEvents(events),
      FResult(result) {}

void TCopyRunner::Run() {
  FResult = {};
  CheckCopyRun(FSource, FSourceCodePage, FConnection, FOptions);
  FDeletionSource = DeletionSource(FSource, FOptions);
  FConnection.ReconnectIfLost();
  const bool showedDeleted = FDeletionSource != nullptr && FDeletionSource->ShowDeleted();
  if (FDeletionSource != nullptr) FDeletionSource->SetShowDeleted(true);
  try {
    Copy();
    if (FDeletionSource != nullptr) FDeletionSource->SetShowDeleted(showedDeleted);
  } catch (...) {
    if (FDeletionSource != nullptr) FDeletionSource->SetShowDeleted(showedDeleted);
    if (FOptions.Mode == cmCopy) {
      // Rolled back: nothing of this run stays.
      FResult.TableCreated = FResult.TableEmptied = false;
      FResult.Records = 0;
    }
    if (FResult.Sending) NoteEnd();
    throw;
  }
}

void TCopyRunner::Copy() {
  FFamily = FConnection.Family();
  FFieldList = RunFields(FSource, FSourceCodePage, FOptions);
  FTableText = OpenTableText(FSource, FSourceCodePage);
  FRowWriter = std::make_unique<TCopyRowWriter>(FSource, FOptions.Columns == ctTyped, *FTableText);
  for (const auto& field : FSource.Fields()) FFields.push_back(field.get());
  // Names in UTF-8, quoted where the server needs it.
  for (const auto& field : FFieldList) FFieldNames.push_back(ColumnName(*FFamily, field.Name));
  if (FDeletionSource != nullptr) FFieldNames.push_back(ColumnName(*FFamily, kDeletedColumn));
  if (FOptions.RecordNumberKeys) FFieldNames.push_back(ColumnName(*FFamily, kKeyColumn));
  FTotal = FSource.RecordCount();

  FConnection.SetDateOrder(DateOrderOf(FSource.FormatSettings()));
  ReadBinaryColumns();
  FLiteralWriter =
      std::make_unique<TValueWriter>(FSource, FOptions.Columns == ctTyped ? vfTyped : vfPlain);
  FLiterals = std::make_unique<TLiteralRow>(FSource, *FTableText, *FFamily, FBytesAsText,
                                            FFieldNames.size());
  FSource.First();
  if (FOptions.Resume) SkipStoredRecords();
  // A server may refuse the family's bulk load: the rows then go as INSERTs.
  if (FOptions.Mode != cmExact && FConnection.SupportsCopy()) {
    FBulkLoad = FConnection.TakesBulkLoad();
    if (!FBulkLoad) FResult.Notices.push_back({miBulkLoadRefused, {FFamily->Name()}});
  }
  FResult.Sending = true;
  if (FOptions.Mode == cmCopy)
    RunInOneTransaction();
  else
    SendRecords();
  if (FOptions.RecordNumberKeys && !FResult.Stopped) GoOnAfterRecordNumbers();
}

// Keys the server draws later (a row added there) go on after the records'.
void TCopyRunner::GoOnAfterRecordNumbers() {
  const std::int64_t last = NumberOf(FFamily->LastKeyStatement(FOptions.TableName), "");
  if (const auto sequence =
          FFamily->KeySequenceStatement(FOptions.TableName, std::max<std::int64_t>(last, 0)))
    FConnection.Execute(*sequence);
}

void TCopyRunner::SendRecords() {
  PrepareTable(false);
  const TRunTarget target = Target();
  if (FOptions.Mode == cmExact) {
    CopyRecords(*MakeExactStrategy(target, FOptions.TableName, FFieldNames));
  } else if (FBulkLoad && !FFieldNames.empty()) {
    // A row of no fields is no COPY row: such a table takes INSERTs.
    CopyRecords(
        *MakeCopyBatchStrategy(target, FOptions.TableName, LoadColumns(), FOptions.BatchSize));
  } else {
    CopyRecords(
        *MakeLiteralBatchStrategy(target, FOptions.TableName, FFieldNames, FOptions.BatchSize));
  }
}

std::vector<TLoadColumn> TCopyRunner::LoadColumns() const {
  std::vector<TLoadColumn> columns;
  const bool typed = FOptions.Columns == ctTyped;
  for (std::size_t i = 0; i < FFieldNames.size(); ++i) {
    if (i >= FFields.size()) {
      // The deletion flag first, then the record number as the key.
      columns.push_back({FFieldNames[i], false, i == FFields.size() && FDeletionSource != nullptr});
      continue;
    }
    const TFieldType kind = FFields[i]->DataType();
    columns.push_back({FFieldNames[i], IsBinaryLayout(ValueLayout(kind)) && !FBytesAsText[i],
                       typed && kind == ftBoolean});
  }
  return columns;
}

void TCopyRunner::ReadBinaryColumns() {
  FBytesAsText.assign(FFields.size(), false);
  const std::string bytesType = ColumnType(*FFamily, ftBlob, ctTyped, std::nullopt);
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    if (!IsBinaryLayout(ValueLayout(FFields[i]->DataType()))) continue;
    const std::optional<std::string> statement = FFamily->ColumnTypeStatement(
        FOptions.TableName, CatalogColumnName(*FFamily, FFieldList[i].Name));
    if (!statement) return;
    // Nothing comes back for a table or a column that is not there.
    const std::string type = FConnection.SelectValue(*statement);
    FBytesAsText[i] = !type.empty() && type != bytesType;
  }
}

void TCopyRunner::SkipStoredRecords() {
  // Not there yet: nothing was stored (a copy run rolls its table back too).
  if (!FConnection.TableExists(FOptions.TableName)) return;
  const std::string& table = FOptions.TableName;
  const std::int64_t rows = NumberOf(FFamily->CountStatement(table), "");
  const std::int64_t lastKey = NumberOf(FFamily->LastKeyStatement(table), kKeyColumn);
  if (rows > 0) {
    // One move to the last stored record, its controls told once at the
    // end: a grid told of every record passed would take longer than the
    // run itself.
    const TControlsOff quiet(FSource);
    const int distance = static_cast<int>(std::min<std::int64_t>(rows - 1, INT32_MAX));
    const std::int64_t reached = FSource.Eof() ? 0 : 1 + FSource.MoveBy(distance);
    if (reached < rows || FSource.Eof()) RefuseResume({miResumeMoreRows, {rows, reached}});
    CheckStoredRow(rows, lastKey);
    FSource.Next();
  }
  FResult.Resumed = rows;
  // The keys go on after the last row's, as the sequence would have given them.
  if (const auto sequence = FFamily->KeySequenceStatement(table, rows > 0 ? lastKey : 0))
    FConnection.Execute(*sequence);
}

// The row with the highest key must hold what the run would send for the
// record: the server compares each column with the record's literal, reading
// it as it reads the INSERT's, and names the first column that differs.
void TCopyRunner::CheckStoredRow(std::int64_t record, std::int64_t lastKey) {
  try {
    ReadValues();
  } catch (const ETransferError& error) {
    RefuseResume({miResumeRecordUnsendable, {record, error.Content()}});
  }
  std::vector<TStoredColumn> columns;
  for (std::size_t i = 0; i < FFieldNames.size(); ++i) {
    // An absent value went as NULL (typed columns); every other as its literal.
    columns.push_back({FFieldNames[i], FLiterals->Absent()[i] ? std::nullopt
                                                              : std::optional<std::string_view>(
                                                                    FLiterals->Values()[i])});
  }
  const std::int64_t differing =
      NumberOf(FFamily->FirstDifferingColumnStatement(FOptions.TableName, lastKey, columns), "");
  if (differing == 0) return;
  const std::int64_t recNo = FSource.RecNo();
  const TMessageArg where = recNo > 0 ? TMessage(miResumeMismatchRecNo, {recNo}) : TMessageArg("");
  const TMessageArg field =
      differing > 0 && static_cast<std::size_t>(differing) <= FFieldNames.size()
          ? TMessage(miResumeFieldDiffers, {FFieldNames[static_cast<std::size_t>(differing) - 1]})
          : TMessageArg("");
  RefuseResume({miResumeMismatch, {kKeyColumn, lastKey, record, where, field}});
}

// A whole number the server returns; `what` names the column read, for the
// refusal when the table lacks it.
std::int64_t TCopyRunner::NumberOf(const std::string& statement, std::string_view what) {
  std::string text;
  try {
    text = FConnection.SelectValue(statement);
  } catch (const ESqlError& error) {
    if (what.empty()) throw;
    RefuseResume({miResumeNoKeyColumn, {what, error.Message()}});
  }
  std::int64_t number = -1;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failure != std::errc() || end != text.data() + text.size()) number = -1;
  return number;
}

void TCopyRunner::RefuseResume(TMessage why) const {
  throw ETransferError({miResumeRefused, {FOptions.TableName, std::move(why)}});
}

void TCopyRunner::PrepareTable(bool bulkLoad) {
  if (FOptions.CreateTable) {
    if (FConnection.TableExists(FOptions.TableName)) {
      FResult.TableExisted = true;
    } else {
      // A bulk load creates the table without its primary key, where the
      // family can add it after the load: building an index at once is far
      // cheaper than row by row.
      if (bulkLoad) FDeferredKey = FFamily->BulkLoad()->AddPrimaryKeyStatement(FOptions.TableName);
      const auto script = BuildDestinationScript(
          FConnection.Protocol(), FOptions.TableName, FFieldList, FSource.FormatSettings(),
          FOptions.Columns, FDeferredKey ? pkAfterLoad : pkWithTable, FDeletionSource != nullptr);
      const std::string text = StatementText(*script);
      Target().Tell(skScript, text);
      FConnection.Execute(text);
      FResult.TableCreated = true;
    }
  }
  if (FOptions.Empty) {
    const std::string text = FFamily->DeleteAllStatement(FOptions.TableName);
    Target().Tell(skDelete, text);
    FConnection.Execute(text);
    FResult.TableEmptied = true;
  }
}

void TCopyRunner::RunInOneTransaction() {
  const bool load = !FSource.Eof();
  FConnection.StartTransaction();
  try {
    PrepareTable(load && FBulkLoad);
    if (load && !FBulkLoad) {
      CopyRecords(*MakeMultiRowInsertStrategy(Target(), FOptions.TableName, FFieldNames));
    } else if (load) {
      // Emptied in this transaction, a fresh table takes its rows frozen.
      const bool emptied =
          FOptions.FreshTable && !FResult.TableCreated && FResult.Resumed == 0 && FBulkLoad;
      if (emptied) FConnection.Execute(FFamily->BulkLoad()->TruncateStatement(FOptions.TableName));
      const TRunTarget target = Target();
      const auto strategy =
          MakeCopyInStrategy(target, FOptions.TableName, LoadColumns(), FDeferredKey.has_value(),
                             FDeferredKey.has_value() || emptied, FOptions.BatchSize);
      CopyRecords(*strategy);
    }
    if (FResult.Stopped) {
      // The copy stream is dropped with its strategy above; all or nothing.
      FConnection.Rollback();
      FResult.TableCreated = FResult.TableEmptied = false;
      FResult.Records = 0;
      NoteEnd();
      return;
    }
    if (FDeferredKey) {
      // Room to sort every key in memory, for this transaction only.
      const std::int64_t sortKiB = std::clamp<std::int64_t>(
          FResult.Records * kSortBytesPerKey / 1024, kMinSortKiB, kMaxSortKiB);
      if (const auto sortMemory = FFamily->BulkLoad()->SortMemoryStatement(sortKiB))
        FConnection.Execute(*sortMemory);
      FConnection.Execute(*FDeferredKey);
      // The keys went in as 1..n in record order, as the sequence would have
      // given them to a new table; the sequence goes on after them.
      if (const auto sequence = FFamily->KeySequenceStatement(FOptions.TableName, FResult.Records))
        FConnection.Execute(*sequence);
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
template <typename TStrategy>
void TCopyRunner::CopyRecords(TStrategy& strategy) {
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
      if (FEvents.ShouldStop && FEvents.ShouldStop()) {
        strategy.Abandon();
        FResult.Stopped = true;
        break;
      }
      ++FRecordsRead;
      if (strategy.AllOrNothing() && FUnstored.size() > 1) FUnstored.pop_back();
      FUnstored.push_back({FResult.Resumed + FRecordsRead, FSource.RecNo()});
      fromSource([this, &strategy] { ReadRecord(strategy); });
      AddRecord(strategy);
      ForgetStored();
      fromSource([this] { FSource.Next(); });
    }
    if (!FResult.Stopped)
      strategy.Finish();
    else if (!strategy.AllOrNothing())
      NoteEnd();
  } catch (...) {
    FSource.EnableControls();
    throw;
  }
  FSource.EnableControls();
}

void TCopyRunner::ForgetStored() {
  while (!FUnstored.empty() && FUnstored.front().Record <= FResult.Stored()) FUnstored.pop_front();
}

void TCopyRunner::NoteEnd() {
  ForgetStored();
  if (FResult.Stopped) {
    // The first record not stored: gathered and dropped, or the next to read.
    FResult.EndRecord = FResult.Stored() + 1;
    FResult.EndRecNo = FUnstored.empty() ? FSource.RecNo() : FUnstored.front().RecNo;
  } else if (!FUnstored.empty()) {
    // The exact and batch modes stored every record before the failing one;
    // the copy mode stores nothing, and the last record read is where it was.
    const TReadRecord& end = FOptions.Mode == cmCopy ? FUnstored.back() : FUnstored.front();
    FResult.EndRecord = end.Record;
    FResult.EndRecNo = end.RecNo;
  }
  if (FResult.EndRecord == FProblemRecord) FResult.EndField = FProblemField;
}

void TCopyRunner::ReadRecord(TCopyRowStrategy& strategy) {
  std::string& row = strategy.RowText();
  if (const std::optional<TValueFailure> failure = FRowWriter->AppendRow(row))
    ValueRefused(failure->Problem, *FFields[failure->Field]);
  // The deletion flag, then the record's number, after the fields (the
  // first field's value may be empty: a row's length does not tell).
  if (FDeletionSource == nullptr && !FOptions.RecordNumberKeys) return;
  row.pop_back();
  bool first = FFields.empty();
  const auto add = [&row, &first](std::string_view value) {
    if (!first) row += '\t';
    first = false;
    row += value;
  };
  if (FDeletionSource != nullptr) add(DeletedFlag());
  if (FOptions.RecordNumberKeys) add(std::to_string(FSource.RecNo()));
  row += '\n';
}

void TCopyRunner::ReadValues() {
  if (const std::optional<TValueFailure> failure = FLiteralWriter->Write(*FLiterals))
    ValueRefused(failure->Problem, *FFields[failure->Field]);
  std::vector<std::string>& values = FLiterals->Values();
  std::size_t next = FFields.size();
  if (FDeletionSource != nullptr)
    values[next++] = FFamily->BooleanLiteral(FDeletionSource->IsDeleted());
  if (FOptions.RecordNumberKeys) values[next] = std::to_string(FSource.RecNo());
}

void TCopyRunner::ValueRefused(TValueProblem problem, const TField& field) {
  FProblemRecord = FResult.Resumed + FRecordsRead;
  FProblemField = field.FieldName();
  const std::int64_t recNo = FSource.RecNo();
  throw ETransferError(ValueProblemMessage(problem, field, recNo > 0 ? recNo : FRecordsRead,
                                           FTableText->CodePage()));
}

}  // namespace

void CheckCopyRun(const TSourceTable& source, int sourceCodePage, const TSqlConnection& connection,
                  const TRunOptions& options) {
  if (!source.Active()) throw ETransferError(miSourceNotOpen);
  if (options.TableName.empty()) throw ETransferError(miNoTableName);
  if (connection.Family() == nullptr)
    throw ETransferError(UnknownServerKind(connection.Protocol()));
  if (options.Resume && options.Empty) throw ETransferError(miResumeExcludesEmpty);
  if (options.Mode == cmCopy && !connection.SupportsCopy())
    throw ETransferError(
        {miCopyModeNeedsBulkLoad, {FamilyNamesWhere([](const TServerFamily& family) {
           return family.BulkLoad() != nullptr;
         })}});
  if (options.IncludeDeleted && !source.KeepsDeletedRecords())
    throw ETransferError(miDeletedOnlyDbf);
  CheckFieldNames(RunFields(source, sourceCodePage, options));
  // Opening the conversion is the test of the code page.
  [[maybe_unused]] const auto conversion = OpenTableText(source, sourceCodePage);
}

TCopyRunResult RunCopy(TSourceTable& source, int sourceCodePage, TSqlConnection& connection,
                       const TRunOptions& options, const TCopyRunEvents& events) {
  TCopyRunResult result;
  RunCopy(source, sourceCodePage, connection, options, events, result);
  return result;
}

void RunCopy(TSourceTable& source, int sourceCodePage, TSqlConnection& connection,
             const TRunOptions& options, const TCopyRunEvents& events, TCopyRunResult& result) {
  TCopyRunner(source, sourceCodePage, connection, options, events, result).Run();
}

TMessage ProgressText(std::int64_t done, std::int64_t total) {
  return {miProgress, {done, total}};
}

}  // namespace varkelo
