// The MariaDB/MySQL session over MariaDB Connector/C: utf8mb4 on the wire,
// strict data checks and backslashes kept as themselves in literals (the
// session's SQL mode), local files allowed for the bulk load only through
// the session's own handler, which never opens a file: it reads the rows the
// run makes. The load statement runs on a thread of its own while the run
// hands rows over through a bounded buffer; the session is the thread's
// alone until the load has ended.
#include "sql/drivers/mariadb_driver.h"

#include <mysql.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "data/kinds/canonical_text.h"
#include "sql/core/copy_text.h"
#include "sql/core/sql_error.h"

namespace varkelo {

namespace {

// Literal quoting doubles single quotes only, and dates and numbers the
// server cannot hold exactly are refused rather than changed.
constexpr std::string_view kSessionMode =
    "set session sql_mode = 'STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,NO_ZERO_IN_DATE,"
    "NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'";

// Rows waiting for the server at most; the run waits while the buffer is full.
constexpr std::size_t kBufferedBytes = 4 * 1024 * 1024;
constexpr std::size_t kRowChunk = 256 * 1024;

struct TConnectionCloser {
  void operator()(MYSQL* connection) const { mysql_close(connection); }
};
using TConnection = std::unique_ptr<MYSQL, TConnectionCloser>;

struct TResultFreer {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using TResult = std::unique_ptr<MYSQL_RES, TResultFreer>;

bool HoldsZeroByte(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

class TMariaDbDriver;

// What the run hands over and the load statement's handler reads, with the
// state both sides see.
class TRowChannel {
 public:
  // The run's side: waits while the buffer is full; false once the reading
  // side has stopped (the statement failed).
  bool Put(std::string rows) {
    std::unique_lock lock(FMutex);
    FRoom.wait(lock, [this] { return FBuffered < kBufferedBytes || FReaderDone; });
    if (FReaderDone) return false;
    FBuffered += rows.size();
    FChunks.push_back(std::move(rows));
    FReady.notify_one();
    return true;
  }
  void Close(bool abandon) {
    const std::lock_guard lock(FMutex);
    FClosed = true;
    FAbandoned = abandon;
    FReady.notify_one();
  }

  // The handler's side: up to `size` bytes into `out`, 0 at the end, -1
  // when the run abandoned the load.
  int Read(char* out, unsigned int size) {
    std::unique_lock lock(FMutex);
    FReady.wait(lock, [this] { return !FChunks.empty() || FClosed; });
    if (FAbandoned) return -1;
    if (FChunks.empty()) return 0;
    std::string& chunk = FChunks.front();
    const std::size_t count = std::min<std::size_t>(size, chunk.size() - FOffset);
    std::memcpy(out, chunk.data() + FOffset, count);
    FOffset += count;
    if (FOffset == chunk.size()) {
      FBuffered -= chunk.size();
      FChunks.pop_front();
      FOffset = 0;
      FRoom.notify_one();
    }
    return static_cast<int>(count);
  }
  void ReaderDone() {
    const std::lock_guard lock(FMutex);
    FReaderDone = true;
    FRoom.notify_one();
  }

 private:
  std::mutex FMutex;
  std::condition_variable FReady;
  std::condition_variable FRoom;
  std::deque<std::string> FChunks;
  std::size_t FOffset = 0;
  std::size_t FBuffered = 0;
  bool FClosed = false;
  bool FAbandoned = false;
  bool FReaderDone = false;
};

int InfileInit(void** handle, const char*, void* channel) {
  *handle = channel;
  return 0;
}
int InfileRead(void* channel, char* out, unsigned int size) {
  return static_cast<TRowChannel*>(channel)->Read(out, size);
}
void InfileEnd(void*) {}
int InfileError(void*, char* message, unsigned int size) {
  std::snprintf(message, size, "%s", "The load was abandoned");
  return 2000;  // CR_UNKNOWN_ERROR
}

class TMariaDbCopyIn final : public TSqlCopyIn {
 public:
  TMariaDbCopyIn(TMariaDbDriver& driver, const std::string& statement);
  TMariaDbCopyIn(const TMariaDbCopyIn&) = delete;
  TMariaDbCopyIn& operator=(const TMariaDbCopyIn&) = delete;
  ~TMariaDbCopyIn() override;

  void AddField(std::string_view value) override;
  void AddNull() override;
  void EndRow() override;
  void AddRows(std::string_view rows) override;
  void End() override;
  std::uint64_t Finish() override;

 private:
  void Send();
  // Waits for the statement; its failure's message, if it failed.
  std::optional<std::string> Join();

  TMariaDbDriver& FDriver;
  // The load runs in a transaction of its own when the caller has none, so
  // that a load the server turned into warnings is taken back whole.
  const bool FOwnTransaction;
  TRowChannel FChannel;
  std::thread FStatement;
  std::optional<std::string> FFailure;
  std::uint64_t FStored = 0;
  std::string FRows;
  bool FFirstField = true;
  bool FEnded = false;
  bool FJoined = false;
};

class TMariaDbDriver final : public TSqlDriver {
 public:
  explicit TMariaDbDriver(const TSqlSettings& settings);

  void Execute(const std::string& statement) override;
  void ExecuteBatch(const std::vector<std::string>& statements) override;
  // Dates go as ISO text whatever the user's order.
  void SetDateOrder(TDateOrder) override {}
  bool TableExists(const std::string& name) override;
  std::string SelectValue(const std::string& statement) override;
  void StartTransaction() override {
    Execute("start transaction");
    FInTransaction = true;
  }
  void Commit() override {
    FInTransaction = false;
    Execute("commit");
  }
  void Rollback() override {
    FInTransaction = false;
    Execute("rollback");
  }
  std::unique_ptr<TSqlCopyIn> BeginCopy(const std::string& statement) override;
  // The session allows local files; the server may not.
  bool TakesBulkLoad() override { return SelectValue("select @@local_infile") == "1"; }
  void ReadCopy(const std::string& statement,
                const std::function<bool(std::string_view)>& row) override;

  MYSQL* Connection() const { return FConnection.get(); }
  bool InTransaction() const { return FInTransaction; }
  std::string ErrorText() const { return CleanMessage(mysql_error(FConnection.get()), FPassword); }
  [[noreturn]] void Fail() const { throw ESqlError(ErrorText()); }
  // Sends a statement and reads its result away; false, with the error left
  // on the session, when the server refused it.
  bool Send(std::string_view statement);
  bool ServerInTransaction() const;
  // The server's first warning, when the last statement left any.
  std::optional<std::string> FirstWarning();

 private:
  TConnection FConnection;
  std::string FPassword;
  bool FInTransaction = false;
};

TMariaDbCopyIn::TMariaDbCopyIn(TMariaDbDriver& driver, const std::string& statement)
    : FDriver(driver), FOwnTransaction(!driver.InTransaction()) {
  if (FOwnTransaction) driver.Execute("start transaction");
  MYSQL* const connection = driver.Connection();
  mysql_set_local_infile_handler(connection, InfileInit, InfileRead, InfileEnd, InfileError,
                                 &FChannel);
  FStatement = std::thread([this, connection, statement] {
    mysql_thread_init();
    if (mysql_real_query(connection, statement.data(), statement.size()) != 0)
      FFailure = FDriver.ErrorText();
    else
      FStored = mysql_affected_rows(connection);
    FChannel.ReaderDone();
    mysql_thread_end();
  });
  FRows.reserve(kRowChunk + kRowChunk / 4);
}

TMariaDbCopyIn::~TMariaDbCopyIn() {
  if (FJoined) return;
  FChannel.Close(true);
  Join();
  if (!FOwnTransaction) return;
  try {
    FDriver.Execute("rollback");
  } catch (const ESqlError&) {
    // A session that cannot roll back has lost its transaction already.
  }
}

std::optional<std::string> TMariaDbCopyIn::Join() {
  if (!FJoined) {
    FStatement.join();
    FJoined = true;
    mysql_set_local_infile_default(FDriver.Connection());
  }
  return FFailure;
}

void TMariaDbCopyIn::Send() {
  if (FRows.empty()) return;
  if (!FChannel.Put(std::move(FRows))) {
    FChannel.Close(true);
    const std::optional<std::string> failure = Join();
    throw ESqlError(failure.value_or("The server ended the load early"));
  }
  FRows = std::string();
  FRows.reserve(kRowChunk + kRowChunk / 4);
}

void TMariaDbCopyIn::AddField(std::string_view value) {
  if (!FFirstField) FRows += '\t';
  FFirstField = false;
  if (!AppendCopyField(FRows, value)) throw ESqlError("A value holds a zero byte");
}

void TMariaDbCopyIn::AddNull() {
  if (!FFirstField) FRows += '\t';
  FFirstField = false;
  FRows += kCopyNull;
}

void TMariaDbCopyIn::EndRow() {
  FRows += '\n';
  FFirstField = true;
  if (FRows.size() >= kRowChunk) Send();
}

void TMariaDbCopyIn::AddRows(std::string_view rows) {
  FRows.append(rows);
  if (FRows.size() >= kRowChunk) Send();
}

void TMariaDbCopyIn::End() {
  if (FEnded) return;
  Send();
  FChannel.Close(false);
  FEnded = true;
}

std::uint64_t TMariaDbCopyIn::Finish() {
  End();
  std::optional<std::string> failure = Join();
  // A local load turns what it cannot store into warnings and goes on: any
  // warning is the load's failure.
  if (!failure) failure = FDriver.FirstWarning();
  if (failure) {
    if (FOwnTransaction) {
      try {
        FDriver.Execute("rollback");
      } catch (const ESqlError&) {
        // The failure below is the one to tell.
      }
    }
    throw ESqlError(*failure);
  }
  if (FOwnTransaction) FDriver.Execute("commit");
  return FStored;
}

TMariaDbDriver::TMariaDbDriver(const TSqlSettings& settings) : FPassword(settings.Password) {
  FConnection.reset(mysql_init(nullptr));
  if (!FConnection) throw ESqlError("Out of memory opening the MariaDB connection");
  MYSQL* const connection = FConnection.get();
  const unsigned int timeout = static_cast<unsigned int>(settings.ConnectTimeout);
  const unsigned int localFiles = 1;
  mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(connection, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_options(connection, MYSQL_OPT_LOCAL_INFILE, &localFiles);
  const char* host = settings.HostName.empty() ? nullptr : settings.HostName.c_str();
  if (mysql_real_connect(connection, host, settings.User.c_str(), settings.Password.c_str(),
                         settings.Database.empty() ? nullptr : settings.Database.c_str(),
                         static_cast<unsigned int>(settings.Port), nullptr, 0) == nullptr)
    Fail();
  // Until a load sets its own, no local file is read at the server's asking.
  mysql_set_local_infile_handler(
      connection, [](void**, const char*, void*) { return 1; },
      [](void*, char*, unsigned int) { return -1; }, [](void*) {},
      [](void*, char* message, unsigned int size) {
        std::snprintf(message, size, "%s", "No local file is sent outside a load");
        return 2000;
      },
      nullptr);
  Execute(std::string(kSessionMode));
  Execute("set names utf8mb4 collate utf8mb4_bin");
}

bool TMariaDbDriver::Send(std::string_view statement) {
  MYSQL* const connection = FConnection.get();
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) return false;
  const TResult result(mysql_store_result(connection));
  return result || mysql_field_count(connection) == 0;
}

void TMariaDbDriver::Execute(const std::string& statement) {
  if (HoldsZeroByte(statement)) throw ESqlError("The statement holds a zero byte");
  if (!Send(statement)) Fail();
  // A definition (CREATE TABLE) commits the transaction it runs in: what
  // follows goes on in a new one, so it can still be rolled back.
  if (FInTransaction && !ServerInTransaction()) Execute("start transaction");
}

bool TMariaDbDriver::ServerInTransaction() const {
  unsigned int status = 0;
  mariadb_get_infov(FConnection.get(), MARIADB_CONNECTION_SERVER_STATUS, &status);
  return (status & SERVER_STATUS_IN_TRANS) != 0;
}

std::optional<std::string> TMariaDbDriver::FirstWarning() {
  if (mysql_warning_count(FConnection.get()) == 0) return std::nullopt;
  std::string warning;
  if (mysql_real_query(FConnection.get(), "show warnings limit 1", 21) == 0) {
    const TResult result(mysql_store_result(FConnection.get()));
    if (MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr; row && row[2])
      warning = row[2];
  }
  return warning.empty() ? "The server changed values it could not store" : warning;
}

void TMariaDbDriver::ExecuteBatch(const std::vector<std::string>& statements) {
  const bool own = !FInTransaction;
  if (own) Execute("start transaction");
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (HoldsZeroByte(statements[i]) || !Send(statements[i])) {
      const std::string message =
          HoldsZeroByte(statements[i]) ? "The statement holds a zero byte" : ErrorText();
      if (own) Send("rollback");
      throw ESqlBatchError(i, message);
    }
  }
  if (own) Execute("commit");
}

bool TMariaDbDriver::TableExists(const std::string& name) {
  // Resolved as statements resolve it, quoted or not, in whichever database.
  return !HoldsZeroByte(name) && Send("select 1 from " + name + " limit 0");
}

std::string TMariaDbDriver::SelectValue(const std::string& statement) {
  if (HoldsZeroByte(statement)) throw ESqlError("The statement holds a zero byte");
  MYSQL* const connection = FConnection.get();
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) Fail();
  const TResult result(mysql_store_result(connection));
  if (!result) {
    if (mysql_field_count(connection) != 0) Fail();
    return {};
  }
  const MYSQL_ROW row = mysql_fetch_row(result.get());
  if (row == nullptr || row[0] == nullptr) return {};
  return std::string(row[0], mysql_fetch_lengths(result.get())[0]);
}

std::unique_ptr<TSqlCopyIn> TMariaDbDriver::BeginCopy(const std::string& statement) {
  if (HoldsZeroByte(statement)) throw ESqlError("The statement holds a zero byte");
  return std::make_unique<TMariaDbCopyIn>(*this, statement);
}

// Each column as the COPY text of its value: doubles in their shortest
// digits, bytes as their hex text, everything else as the server prints it.
void TMariaDbDriver::ReadCopy(const std::string& statement,
                              const std::function<bool(std::string_view)>& row) {
  MYSQL* const connection = FConnection.get();
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) Fail();
  const TResult result(mysql_use_result(connection));
  if (!result) Fail();
  const unsigned int columns = mysql_num_fields(result.get());
  const MYSQL_FIELD* const fields = mysql_fetch_fields(result.get());
  std::string text;
  bool reading = true;
  while (const MYSQL_ROW values = mysql_fetch_row(result.get())) {
    if (!reading) continue;
    const unsigned long* const lengths = mysql_fetch_lengths(result.get());
    text.clear();
    for (unsigned int i = 0; i < columns; ++i) {
      if (i > 0) text += '\t';
      if (values[i] == nullptr) {
        text += kCopyNull;
        continue;
      }
      const std::string_view value(values[i], lengths[i]);
      const enum_field_types type = fields[i].type;
      if (type == MYSQL_TYPE_DOUBLE || type == MYSQL_TYPE_FLOAT) {
        double number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        AppendCanonicalDouble(text, number);
      } else if (fields[i].charsetnr == 63 &&
                 (type == MYSQL_TYPE_BLOB || type == MYSQL_TYPE_LONG_BLOB ||
                  type == MYSQL_TYPE_MEDIUM_BLOB || type == MYSQL_TYPE_TINY_BLOB ||
                  type == MYSQL_TYPE_STRING || type == MYSQL_TYPE_VAR_STRING)) {
        AppendCopyHexBytes(text, value);
      } else if (!AppendCopyField(text, value)) {
        throw ESqlError("A text read back holds a zero byte");
      }
    }
    reading = row(text);
  }
  if (mysql_errno(connection) != 0) Fail();
}

}  // namespace

std::unique_ptr<TSqlDriver> OpenMariaDbDriver(const TSqlSettings& settings) {
  return std::make_unique<TMariaDbDriver>(settings);
}

}  // namespace varkelo
