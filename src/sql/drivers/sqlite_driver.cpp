// The SQLite session: one database file opened for reading and writing (and
// created when missing), foreign keys enforced. The bulk load is one
// prepared INSERT stepped once a row, its values bound straight from the
// COPY text, inside a savepoint that keeps it whole or not at all. While a
// transaction or a load runs, the session syncs the file only at the end
// (synchronous off) and keeps its rollback journal for reuse (truncate
// rather than delete); both are the session's own and are restored after.
#include "sql/drivers/sqlite_driver.h"

#include <sqlite3.h>

#include <charconv>
#include <iterator>
#include <string_view>

#include "data/kinds/canonical_text.h"
#include "sql/core/copy_text.h"
#include "sql/core/sql_error.h"

namespace varkelo {

namespace {

struct TDatabaseCloser {
  void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
using TDatabase = std::unique_ptr<sqlite3, TDatabaseCloser>;

struct TStatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementFinalizer>;

constexpr std::string_view kCopySavepoint = "varkelo_copy";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// varkelo_bytes(text): bytes from their hex text ("\x0aff"), as the bulk
// load's rows carry them; NULL stays NULL.
void BytesFromHexText(sqlite3_context* context, int, sqlite3_value** arguments) {
  if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  const std::string_view hex(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0])));
  if (!hex.starts_with("\\x") || hex.size() % 2 != 0) {
    sqlite3_result_error(context, "bytes must come as their hex text (\\x...)", -1);
    return;
  }
  std::string bytes;
  bytes.reserve(hex.size() / 2 - 1);
  for (std::size_t i = 2; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) {
      sqlite3_result_error(context, "bytes must come as their hex text (\\x...)", -1);
      return;
    }
    bytes += static_cast<char>(high * 16 + low);
  }
  sqlite3_result_blob(context, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

class TSqliteDriver;

// The settings a bulk load runs under, taken while no transaction is open,
// and the session's own given back when it ends.
class TBulkSettings {
 public:
  explicit TBulkSettings(TSqliteDriver& driver);
  TBulkSettings(const TBulkSettings&) = delete;
  TBulkSettings& operator=(const TBulkSettings&) = delete;
  ~TBulkSettings();

 private:
  TSqliteDriver& FDriver;
  std::string FSynchronous;
  std::string FJournalMode;
};

class TSqliteCopyIn final : public TSqlCopyIn {
 public:
  TSqliteCopyIn(TSqliteDriver& driver, TStatement statement);
  TSqliteCopyIn(const TSqliteCopyIn&) = delete;
  TSqliteCopyIn& operator=(const TSqliteCopyIn&) = delete;
  ~TSqliteCopyIn() override;

  void AddField(std::string_view value) override;
  void AddNull() override;
  void EndRow() override;
  void AddRows(std::string_view rows) override;
  void End() override {}
  std::uint64_t Finish() override;

 private:
  void BindField(std::string_view field);
  void CheckColumn() const;

  TSqliteDriver& FDriver;
  std::unique_ptr<TBulkSettings> FSettings;
  TStatement FStatement;
  const int FColumns;
  int FNext = 0;
  std::uint64_t FRows = 0;
  bool FFinished = false;
  // Unescaped values, one a column, alive until their row is stepped.
  std::vector<std::string> FUnescaped;
};

class TSqliteDriver final : public TSqlDriver {
 public:
  explicit TSqliteDriver(const TSqlSettings& settings);

  void Execute(const std::string& statement) override;
  void ExecuteBatch(const std::vector<std::string>& statements) override;
  // Dates go as ISO text whatever the user's order.
  void SetDateOrder(TDateOrder) override {}
  bool TableExists(const std::string& name) override;
  std::string SelectValue(const std::string& statement) override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  std::unique_ptr<TSqlCopyIn> BeginCopy(const std::string& statement) override;
  void ReadCopy(const std::string& statement,
                const std::function<bool(std::string_view)>& row) override;

  bool InTransaction() const { return sqlite3_get_autocommit(FDatabase.get()) == 0; }
  TStatement Prepare(std::string_view statement);
  // Steps a statement that returns no rows; raises its failure.
  void Step(sqlite3_stmt* statement);
  [[noreturn]] void Fail() const {
    throw ESqlError(CleanMessage(sqlite3_errmsg(FDatabase.get()), {}));
  }

 private:
  TDatabase FDatabase;
  std::unique_ptr<TBulkSettings> FTransactionSettings;
};

TBulkSettings::TBulkSettings(TSqliteDriver& driver)
    : FDriver(driver),
      FSynchronous(driver.SelectValue("pragma synchronous")),
      FJournalMode(driver.SelectValue("pragma journal_mode")) {
  driver.Execute("pragma synchronous = off");
  // Only the modes of a rollback journal that is deleted after each
  // transaction change; a write-ahead log stays as the file has it.
  if (FJournalMode == "delete") driver.SelectValue("pragma journal_mode = truncate");
}

TBulkSettings::~TBulkSettings() {
  try {
    FDriver.Execute("pragma synchronous = " + FSynchronous);
    if (FJournalMode == "delete") FDriver.SelectValue("pragma journal_mode = delete");
  } catch (const ESqlError&) {
    // A session that cannot take its settings back is about to fail anyway.
  }
}

TSqliteCopyIn::TSqliteCopyIn(TSqliteDriver& driver, TStatement statement)
    : FDriver(driver),
      FSettings(driver.InTransaction() ? nullptr : std::make_unique<TBulkSettings>(driver)),
      FStatement(std::move(statement)),
      FColumns(sqlite3_bind_parameter_count(FStatement.get())),
      FUnescaped(static_cast<std::size_t>(FColumns)) {
  driver.Execute("savepoint " + std::string(kCopySavepoint));
}

TSqliteCopyIn::~TSqliteCopyIn() {
  if (FFinished) return;
  FStatement.reset();
  try {
    FDriver.Execute("rollback to " + std::string(kCopySavepoint));
    FDriver.Execute("release " + std::string(kCopySavepoint));
  } catch (const ESqlError&) {
    // The transaction around the copy, if any, is the caller's to roll back.
  }
}

void TSqliteCopyIn::CheckColumn() const {
  if (FNext >= FColumns)
    throw ESqlError("The row has more values than the statement has columns (" +
                    std::to_string(FColumns) + ")");
}

void TSqliteCopyIn::AddField(std::string_view value) {
  CheckColumn();
  std::string& copy = FUnescaped[static_cast<std::size_t>(FNext)];
  copy.assign(value);
  ++FNext;
  if (sqlite3_bind_text(FStatement.get(), FNext, copy.data(), static_cast<int>(copy.size()),
                        SQLITE_STATIC) != SQLITE_OK)
    FDriver.Fail();
}

void TSqliteCopyIn::AddNull() {
  CheckColumn();
  ++FNext;
  if (sqlite3_bind_null(FStatement.get(), FNext) != SQLITE_OK) FDriver.Fail();
}

void TSqliteCopyIn::EndRow() {
  if (FNext != FColumns)
    throw ESqlError("The row has " + std::to_string(FNext) + " values for " +
                    std::to_string(FColumns) + " columns");
  FDriver.Step(FStatement.get());
  FNext = 0;
  ++FRows;
}

// A field of COPY text bound as it stands when it has no escape, unescaped
// into the column's own text otherwise; the row is stepped before the text
// changes.
void TSqliteCopyIn::BindField(std::string_view field) {
  if (field == kCopyNull) {
    AddNull();
    return;
  }
  CheckColumn();
  std::string_view value = field;
  if (field.find('\\') != std::string_view::npos) {
    std::string& unescaped = FUnescaped[static_cast<std::size_t>(FNext)];
    if (!UnescapeCopyField(field, unescaped))
      throw ESqlError("A row of the bulk load is no row of COPY text");
    value = unescaped;
  }
  ++FNext;
  if (sqlite3_bind_text(FStatement.get(), FNext, value.data(), static_cast<int>(value.size()),
                        SQLITE_STATIC) != SQLITE_OK)
    FDriver.Fail();
}

void TSqliteCopyIn::AddRows(std::string_view rows) {
  while (!rows.empty()) {
    const std::size_t end = rows.find('\n');
    const std::string_view row = rows.substr(0, end);
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = row.find('\t', start);
      BindField(row.substr(start, tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    EndRow();
    if (end == std::string_view::npos) break;
    rows.remove_prefix(end + 1);
  }
}

std::uint64_t TSqliteCopyIn::Finish() {
  FStatement.reset();
  FDriver.Execute("release " + std::string(kCopySavepoint));
  FFinished = true;
  FSettings.reset();
  return FRows;
}

TSqliteDriver::TSqliteDriver(const TSqlSettings& settings) {
  if (settings.Database.empty()) throw ESqlError("No database file is given for SQLite");
  sqlite3* database = nullptr;
  const int opened = sqlite3_open_v2(settings.Database.c_str(), &database,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  FDatabase.reset(database);
  if (!FDatabase) throw ESqlError("Out of memory opening the SQLite database");
  if (opened != SQLITE_OK)
    throw ESqlError(CleanMessage(sqlite3_errmsg(database), {}) + ": " + settings.Database);
  sqlite3_busy_timeout(database, settings.ConnectTimeout * 1000);
  sqlite3_create_function(database, "varkelo_bytes", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          BytesFromHexText, nullptr, nullptr);
  // Reading the schema is the test that the file is a database at all.
  Execute("pragma foreign_keys = on");
  SelectValue("select count(*) from sqlite_master");
}

TStatement TSqliteDriver::Prepare(std::string_view statement) {
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(FDatabase.get(), statement.data(), static_cast<int>(statement.size()),
                         &prepared, nullptr) != SQLITE_OK)
    Fail();
  if (prepared == nullptr) throw ESqlError("The statement is empty");
  return TStatement(prepared);
}

void TSqliteDriver::Step(sqlite3_stmt* statement) {
  const int stepped = sqlite3_step(statement);
  if (stepped != SQLITE_DONE && stepped != SQLITE_ROW) {
    sqlite3_reset(statement);
    Fail();
  }
  sqlite3_reset(statement);
}

void TSqliteDriver::Execute(const std::string& statement) {
  char* error = nullptr;
  if (sqlite3_exec(FDatabase.get(), statement.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errmsg(FDatabase.get());
    sqlite3_free(error);
    throw ESqlError(CleanMessage(message, {}));
  }
}

void TSqliteDriver::ExecuteBatch(const std::vector<std::string>& statements) {
  const bool own = !InTransaction();
  if (own) Execute("begin");
  for (std::size_t i = 0; i < statements.size(); ++i) {
    try {
      Execute(statements[i]);
    } catch (const ESqlError& error) {
      if (own) Execute("rollback");
      throw ESqlBatchError(i, error.Message());
    }
  }
  if (own) Execute("commit");
}

bool TSqliteDriver::TableExists(const std::string& name) {
  // Resolved as statements resolve it: quoted or not, in whichever attached schema.
  sqlite3_stmt* prepared = nullptr;
  const std::string probe = "select 1 from " + name + " limit 0";
  const int result = sqlite3_prepare_v2(FDatabase.get(), probe.c_str(),
                                        static_cast<int>(probe.size()), &prepared, nullptr);
  sqlite3_finalize(prepared);
  return result == SQLITE_OK;
}

std::string TSqliteDriver::SelectValue(const std::string& statement) {
  const TStatement prepared = Prepare(statement);
  const int stepped = sqlite3_step(prepared.get());
  if (stepped == SQLITE_DONE) return {};
  if (stepped != SQLITE_ROW) Fail();
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared.get(), 0));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(prepared.get(), 0)));
}

void TSqliteDriver::StartTransaction() {
  FTransactionSettings = std::make_unique<TBulkSettings>(*this);
  Execute("begin");
}

void TSqliteDriver::Commit() {
  Execute("commit");
  FTransactionSettings.reset();
}

void TSqliteDriver::Rollback() {
  if (InTransaction()) Execute("rollback");
  FTransactionSettings.reset();
}

std::unique_ptr<TSqlCopyIn> TSqliteDriver::BeginCopy(const std::string& statement) {
  return std::make_unique<TSqliteCopyIn>(*this, Prepare(statement));
}

// Each column as the COPY text of its value: whole numbers in decimal,
// doubles in their shortest digits, text escaped, bytes as their hex text.
void TSqliteDriver::ReadCopy(const std::string& statement,
                             const std::function<bool(std::string_view)>& row) {
  const TStatement prepared = Prepare(statement);
  sqlite3_stmt* const query = prepared.get();
  const int columns = sqlite3_column_count(query);
  std::string text;
  for (;;) {
    const int stepped = sqlite3_step(query);
    if (stepped == SQLITE_DONE) return;
    if (stepped != SQLITE_ROW) Fail();
    text.clear();
    for (int i = 0; i < columns; ++i) {
      if (i > 0) text += '\t';
      switch (sqlite3_column_type(query, i)) {
        case SQLITE_NULL:
          text += kCopyNull;
          break;
        case SQLITE_INTEGER: {
          char digits[24];
          const auto end =
              std::to_chars(std::begin(digits), std::end(digits), sqlite3_column_int64(query, i))
                  .ptr;
          text.append(digits, end);
          break;
        }
        case SQLITE_FLOAT:
          AppendCanonicalDouble(text, sqlite3_column_double(query, i));
          break;
        case SQLITE_BLOB: {
          const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, i));
          AppendCopyHexBytes(
              text, std::string_view(bytes == nullptr ? "" : bytes,
                                     static_cast<std::size_t>(sqlite3_column_bytes(query, i))));
          break;
        }
        default: {
          const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(query, i));
          const std::string_view view(value == nullptr ? "" : value,
                                      static_cast<std::size_t>(sqlite3_column_bytes(query, i)));
          if (!AppendCopyField(text, view)) throw ESqlError("A text read back holds a zero byte");
          break;
        }
      }
    }
    if (!row(text)) return;
  }
}

}  // namespace

std::unique_ptr<TSqlDriver> OpenSqliteDriver(const TSqlSettings& settings) {
  return std::make_unique<TSqliteDriver>(settings);
}

}  // namespace varkelo
