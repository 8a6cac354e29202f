// The PostgreSQL session: opened with keyword arrays (no conninfo text is ever
// built from profile values), statements sent one at a time through the
// extended protocol, which refuses several statements in one text; batches
// through libpq's pipeline mode and bulk rows through COPY FROM STDIN.
#include "sql/drivers/pg_driver.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "sql/core/copy_text.h"
#include "sql/core/sql_error.h"

namespace varkelo {

namespace {

struct TPgConnDeleter {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
using TPgConn = std::unique_ptr<PGconn, TPgConnDeleter>;

struct TPgResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using TPgResult = std::unique_ptr<PGresult, TPgResultDeleter>;

// libpq prints notices on stderr by default, which would garble the
// command-line tool's progress line; the layer has no use for them.
void IgnoreNotice(void*, const char*) {}

bool Succeeded(const PGresult* result) {
  const auto status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

bool HoldsZeroByte(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

constexpr std::size_t kCopyChunk = 256 * 1024;

class TPgDriver;

// The statement is sent without waiting for the server's answer, which is
// read when the first rows go, and the end of the copy is sent without
// waiting for the result, which Finish reads: the caller makes rows
// meanwhile. The rows go through libpq's non-blocking interface: a chunk
// handed to it is sent while the caller makes the next, and before the next
// is handed over the last must be gone, so at most one chunk waits in the
// client.
class TPgCopyIn final : public TSqlCopyIn {
 public:
  explicit TPgCopyIn(TPgDriver& driver);
  TPgCopyIn(const TPgCopyIn&) = delete;
  TPgCopyIn& operator=(const TPgCopyIn&) = delete;
  ~TPgCopyIn() override;

  void AddField(std::string_view value) override;
  void AddNull() override;
  void EndRow() override;
  void AddRows(std::string_view rows) override;
  void End() override;
  std::uint64_t Finish() override;

  // The session is closing under the copy, which the server then discards.
  void Detach() { FDriver = nullptr; }

 private:
  PGconn* Conn() const;
  // Reads the server's answer to the statement: the copy has begun, or the
  // statement's failure is raised.
  void AwaitStart();
  void StartField();
  void Send();
  void Put(std::string_view data);
  // Waits until libpq has sent all it holds; false when the connection failed.
  bool Drain();
  // Reads every result left, a copy into the table still open ended with
  // `abandon`, one out of it read to its end; the first failure's message.
  std::optional<std::string> DrainResults(const char* abandon);
  [[noreturn]] void FailFromServer();
  void Release();

  TPgDriver* FDriver;
  std::string FBuffer;
  bool FStarted = false;
  bool FEnded = false;
  bool FRowOpen = false;
  bool FFirstField = true;
};

class TPgDriver final : public TSqlDriver {
 public:
  explicit TPgDriver(const TSqlSettings& settings);
  TPgDriver(const TPgDriver&) = delete;
  TPgDriver& operator=(const TPgDriver&) = delete;
  ~TPgDriver() override {
    if (FActiveCopy) FActiveCopy->Detach();
  }

  void Execute(const std::string& statement) override;
  void ExecuteBatch(const std::vector<std::string>& statements) override;
  void SetDateOrder(TDateOrder order) override;
  bool TableExists(const std::string& name) override;
  std::string SelectValue(const std::string& statement) override;
  void StartTransaction() override { Execute("begin"); }
  void Commit() override;
  void Rollback() override { Execute("rollback"); }
  std::unique_ptr<TSqlCopyIn> BeginCopy(const std::string& statement) override;
  void ReadCopy(const std::string& statement,
                const std::function<bool(std::string_view)>& row) override;

  PGconn* Conn() const { return FConn.get(); }
  void CopyEnded() { FActiveCopy = nullptr; }
  [[noreturn]] void Fail(std::string_view message) const {
    throw ESqlError(CleanMessage(message, FPassword));
  }
  [[noreturn]] void FailConnection() const { Fail(PQerrorMessage(FConn.get())); }

 private:
  void CheckReady(std::string_view statement) const;
  TPgResult Run(const std::string& statement, int paramCount = 0,
                const char* const* paramValues = nullptr);
  void EndStrayCopy(const PGresult* result);
  // Sends `count` queries through `send(i)` and one sync in pipeline mode and
  // raises ESqlBatchError for the first that failed.
  void RunPipeline(std::size_t count, const std::function<int(PGconn*, std::size_t)>& send);
  std::optional<std::pair<std::size_t, std::string>> CollectPipelineResults(std::size_t count);

  TPgConn FConn;
  std::string FPassword;
  TPgCopyIn* FActiveCopy = nullptr;
};

TPgDriver::TPgDriver(const TSqlSettings& settings) : FPassword(settings.Password) {
  const std::string port = std::to_string(settings.Port);
  const std::string timeout = std::to_string(settings.ConnectTimeout);
  std::vector<const char*> keywords;
  std::vector<const char*> values;
  const auto add = [&](const char* keyword, const char* value) {
    keywords.push_back(keyword);
    values.push_back(value);
  };
  // Settings left empty fall to libpq's own defaults (PGHOST, PGPASSWORD,
  // ~/.pgpass and so on), which is how a profile can leave out its password.
  if (!settings.HostName.empty()) add("host", settings.HostName.c_str());
  if (settings.Port != 0) add("port", port.c_str());
  if (!settings.User.empty()) add("user", settings.User.c_str());
  if (!settings.Password.empty()) add("password", settings.Password.c_str());
  if (!settings.Database.empty()) add("dbname", settings.Database.c_str());
  add("client_encoding", "UTF8");
  add("connect_timeout", timeout.c_str());
  add("application_name", "Varkelo");
  keywords.push_back(nullptr);
  values.push_back(nullptr);

  // expand_dbname 0: a database name is only ever a name, never a conninfo.
  FConn.reset(PQconnectdbParams(keywords.data(), values.data(), 0));
  if (!FConn) throw ESqlError("Out of memory opening the PostgreSQL connection");
  if (PQstatus(FConn.get()) != CONNECTION_OK) FailConnection();
  PQsetNoticeProcessor(FConn.get(), IgnoreNotice, nullptr);

  // Literals are quoted by doubling single quotes only; that is exact only
  // while backslashes are ordinary characters in them.
  Execute("set standard_conforming_strings = on");
  const char* conforming = PQparameterStatus(FConn.get(), "standard_conforming_strings");
  if (!conforming || std::strcmp(conforming, "on") != 0)
    Fail("The server cannot keep backslashes in string literals (standard_conforming_strings)");
  if (std::strcmp(pg_encoding_to_char(PQclientEncoding(FConn.get())), "UTF8") != 0)
    Fail("The server did not accept UTF8 as the client encoding");
}

void TPgDriver::CheckReady(std::string_view statement) const {
  if (FActiveCopy) Fail("A COPY is still in progress on this connection");
  if (HoldsZeroByte(statement)) Fail("The statement holds a zero byte, which would cut it short");
}

TPgResult TPgDriver::Run(const std::string& statement, int paramCount,
                         const char* const* paramValues) {
  CheckReady(statement);
  TPgResult result(PQexecParams(FConn.get(), statement.c_str(), paramCount, nullptr, paramValues,
                                nullptr, nullptr, 0));
  if (!result) FailConnection();
  const auto status = PQresultStatus(result.get());
  if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
    EndStrayCopy(result.get());
    Fail("COPY statements are accepted only through the copy interface");
  }
  if (status == PGRES_EMPTY_QUERY) Fail("The statement is empty");
  if (!Succeeded(result.get())) Fail(PQresultErrorMessage(result.get()));
  return result;
}

void TPgDriver::EndStrayCopy(const PGresult* result) {
  PGconn* conn = FConn.get();
  if (PQresultStatus(result) == PGRES_COPY_IN) {
    PQputCopyEnd(conn, "COPY is not accepted here");
  } else {
    char* row = nullptr;
    while (PQgetCopyData(conn, &row, 0) > 0) PQfreemem(row);
  }
  while (TPgResult rest{PQgetResult(conn)}) {
  }
}

void TPgDriver::Execute(const std::string& statement) {
  Run(statement);
}

void TPgDriver::Commit() {
  // COMMIT of a transaction that a failed statement has aborted "succeeds"
  // and reports ROLLBACK; that is a failure for whoever asked for a commit.
  const TPgResult result = Run("commit");
  if (std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
    Fail("The transaction was rolled back because a statement in it failed");
}

void TPgDriver::SetDateOrder(TDateOrder order) {
  switch (order) {
    case doDayMonthYear:
      Execute("set DateStyle = 'ISO, DMY'");
      return;
    case doMonthDayYear:
      Execute("set DateStyle = 'ISO, MDY'");
      return;
    case doYearMonthDay:
      Execute("set DateStyle = 'ISO, YMD'");
      return;
    case doYearDayMonth:
      // PostgreSQL reads no such order; the session keeps ISO, so a run
      // without dates in that form goes through.
      Execute("set DateStyle = 'ISO'");
      return;
  }
}

bool TPgDriver::TableExists(const std::string& name) {
  if (HoldsZeroByte(name)) Fail("The table name holds a zero byte");
  const char* const values[] = {name.c_str()};
  const TPgResult result = Run("select to_regclass($1) is not null", 1, values);
  return PQntuples(result.get()) == 1 && PQgetvalue(result.get(), 0, 0)[0] == 't';
}

std::string TPgDriver::SelectValue(const std::string& statement) {
  const TPgResult result = Run(statement);
  if (PQntuples(result.get()) < 1 || PQnfields(result.get()) < 1 || PQgetisnull(result.get(), 0, 0))
    return {};
  return PQgetvalue(result.get(), 0, 0);
}

void TPgDriver::ExecuteBatch(const std::vector<std::string>& statements) {
  if (FActiveCopy) Fail("A COPY is still in progress on this connection");
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (HoldsZeroByte(statements[i]))
      throw ESqlBatchError(i, "The statement holds a zero byte, which would cut it short");
  }
  RunPipeline(statements.size(), [&](PGconn* conn, std::size_t i) {
    return PQsendQueryParams(conn, statements[i].c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  });
}

// Every query is sent before one sync, and the results are read while libpq
// flushes, so neither side can stall on a full socket. Until the sync the
// queries form one transaction (or belong to the caller's), so after a
// failure none of them stays.
void TPgDriver::RunPipeline(std::size_t count,
                            const std::function<int(PGconn*, std::size_t)>& send) {
  if (count == 0) return;
  PGconn* conn = FConn.get();
  if (PQenterPipelineMode(conn) != 1 || PQsetnonblocking(conn, 1) != 0) FailConnection();
  std::optional<std::pair<std::size_t, std::string>> failure;
  try {
    for (std::size_t i = 0; i < count; ++i) {
      if (send(conn, i) != 1) FailConnection();
    }
    if (PQpipelineSync(conn) != 1) FailConnection();
    failure = CollectPipelineResults(count);
  } catch (...) {
    PQsetnonblocking(conn, 0);
    PQexitPipelineMode(conn);
    throw;
  }
  PQsetnonblocking(conn, 0);
  if (PQexitPipelineMode(conn) != 1) FailConnection();
  if (failure) throw ESqlBatchError(failure->first, CleanMessage(failure->second, FPassword));
}

std::optional<std::pair<std::size_t, std::string>> TPgDriver::CollectPipelineResults(
    std::size_t count) {
  PGconn* conn = FConn.get();
  std::optional<std::pair<std::size_t, std::string>> failure;
  std::size_t index = 0;
  bool flushing = true;
  for (;;) {
    if (flushing) {
      const int flushed = PQflush(conn);
      if (flushed < 0) FailConnection();
      flushing = flushed == 1;
    }
    if (PQconsumeInput(conn) != 1) FailConnection();
    while (!PQisBusy(conn)) {
      const TPgResult result(PQgetResult(conn));
      if (!result) {
        // The end of one statement's results.
        if (++index > count) Fail("The server's replies are out of step with the batch");
        continue;
      }
      const auto status = PQresultStatus(result.get());
      if (status == PGRES_PIPELINE_SYNC) return failure;
      if (status != PGRES_PIPELINE_ABORTED && !Succeeded(result.get()) && !failure) {
        const std::string message = PQresultErrorMessage(result.get());
        failure.emplace(index, message.empty() ? "The statement cannot run in a batch" : message);
      }
    }
    pollfd socket{PQsocket(conn), static_cast<short>(POLLIN | (flushing ? POLLOUT : 0)), 0};
    if (poll(&socket, 1, -1) < 0 && errno != EINTR)
      Fail(std::string("Waiting for the server failed: ") + std::strerror(errno));
  }
}

// Rows the caller no longer wants are read to the end rather than cancelled:
// a cancel request races with the statement's end and could hit the next one.
void TPgDriver::ReadCopy(const std::string& statement,
                         const std::function<bool(std::string_view)>& row) {
  CheckReady(statement);
  PGconn* conn = FConn.get();
  const TPgResult result(
      PQexecParams(conn, statement.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
  if (!result) FailConnection();
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_COPY_OUT) {
    if (status == PGRES_COPY_IN) EndStrayCopy(result.get());
    if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR)
      Fail(PQresultErrorMessage(result.get()));
    Fail("The statement is not a COPY ... TO STDOUT");
  }
  bool wanted = true;
  std::exception_ptr failure;
  int length = 0;
  for (;;) {
    char* data = nullptr;
    length = PQgetCopyData(conn, &data, 0);
    if (length < 0) break;
    const std::unique_ptr<char, decltype(&PQfreemem)> owned(data, PQfreemem);
    if (!wanted) continue;
    std::string_view text(data, static_cast<std::size_t>(length));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    try {
      wanted = row(text);
    } catch (...) {
      failure = std::current_exception();
      wanted = false;
    }
  }
  std::optional<std::string> message;
  while (TPgResult rest{PQgetResult(conn)}) {
    if (!Succeeded(rest.get()) && !message) message = PQresultErrorMessage(rest.get());
  }
  if (failure) std::rethrow_exception(failure);
  if (message) Fail(*message);
  if (length == -2) FailConnection();
}

std::unique_ptr<TSqlCopyIn> TPgDriver::BeginCopy(const std::string& statement) {
  CheckReady(statement);
  if (PQsendQueryParams(FConn.get(), statement.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) !=
      1)
    FailConnection();
  auto copy = std::make_unique<TPgCopyIn>(*this);
  FActiveCopy = copy.get();
  return copy;
}

TPgCopyIn::TPgCopyIn(TPgDriver& driver) : FDriver(&driver) {
  if (PQsetnonblocking(driver.Conn(), 1) != 0) driver.FailConnection();
}

TPgCopyIn::~TPgCopyIn() {
  if (!FDriver) return;
  // Back to blocking, which needs the pending data gone; a failed
  // connection has nothing left to send.
  if (Drain()) PQsetnonblocking(FDriver->Conn(), 0);
  DrainResults("the copy was abandoned");
  FDriver->CopyEnded();
}

PGconn* TPgCopyIn::Conn() const {
  if (!FDriver) throw ESqlError("The connection was closed during the copy");
  return FDriver->Conn();
}

void TPgCopyIn::AwaitStart() {
  if (FStarted) return;
  PGconn* conn = Conn();
  std::string message = "The statement is not a COPY ... FROM STDIN";
  if (Drain()) {
    const TPgResult result(PQgetResult(conn));
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COPY_IN) {
      FStarted = true;
      return;
    }
    if (!result)
      message = PQerrorMessage(conn);
    else if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR)
      message = PQresultErrorMessage(result.get());
  } else {
    message = PQerrorMessage(conn);
  }
  PQsetnonblocking(conn, 0);
  DrainResults("COPY is not accepted here");
  TPgDriver& driver = *FDriver;
  Release();
  driver.Fail(message);
}

void TPgCopyIn::StartField() {
  if (!FFirstField) FBuffer += '\t';
  FFirstField = false;
  FRowOpen = true;
}

void TPgCopyIn::AddField(std::string_view value) {
  const std::size_t bufferSize = FBuffer.size();
  const bool rowOpen = FRowOpen;
  const bool firstField = FFirstField;
  StartField();
  if (!AppendCopyField(FBuffer, value)) {
    // Refused whole: the copy stays as it was before the call.
    FBuffer.resize(bufferSize);
    FRowOpen = rowOpen;
    FFirstField = firstField;
    throw ESqlError("A copied value holds a zero byte");
  }
}

void TPgCopyIn::AddNull() {
  StartField();
  FBuffer += kCopyNull;
}

void TPgCopyIn::EndRow() {
  FBuffer += '\n';
  FRowOpen = false;
  FFirstField = true;
  if (FBuffer.size() >= kCopyChunk) Send();
}

void TPgCopyIn::AddRows(std::string_view rows) {
  if (FRowOpen) throw ESqlError("The last copied row was not ended");
  if (FEnded) throw ESqlError("The copy was ended");
  if (!FBuffer.empty()) {
    FBuffer.append(rows);
    if (FBuffer.size() >= kCopyChunk) Send();
    return;
  }
  Put(rows);
}

void TPgCopyIn::Send() {
  Put(FBuffer);
  FBuffer.clear();
}

void TPgCopyIn::Put(std::string_view data) {
  if (data.empty()) return;
  AwaitStart();
  // libpq copies the data into its buffer, which the last chunk has left.
  if (!Drain() || PQputCopyData(Conn(), data.data(), static_cast<int>(data.size())) != 1)
    FailFromServer();
}

bool TPgCopyIn::Drain() {
  PGconn* conn = Conn();
  for (;;) {
    const int flushed = PQflush(conn);
    if (flushed == 0) return true;
    if (flushed < 0) return false;
    // The server may answer while it reads (an error ends the copy early).
    pollfd socket{PQsocket(conn), POLLOUT | POLLIN, 0};
    if (poll(&socket, 1, -1) < 0 && errno != EINTR) return false;
    if ((socket.revents & POLLIN) != 0 && PQconsumeInput(conn) != 1) return false;
  }
}

std::optional<std::string> TPgCopyIn::DrainResults(const char* abandon) {
  PGconn* conn = Conn();
  std::optional<std::string> message;
  while (TPgResult result{PQgetResult(conn)}) {
    const auto status = PQresultStatus(result.get());
    if (status == PGRES_COPY_IN) {
      PQputCopyEnd(conn, abandon);
    } else if (status == PGRES_COPY_OUT) {
      char* row = nullptr;
      while (PQgetCopyData(conn, &row, 0) > 0) PQfreemem(row);
    } else if (!Succeeded(result.get()) && !message && *PQresultErrorMessage(result.get())) {
      message = PQresultErrorMessage(result.get());
    }
  }
  return message;
}

// The server stopped the copy early (a value it refused), or the connection
// failed; the error result or the connection's message holds the reason.
void TPgCopyIn::FailFromServer() {
  PGconn* conn = Conn();
  std::string message = PQerrorMessage(conn);
  Drain();
  PQsetnonblocking(conn, 0);
  if (const std::optional<std::string> server = DrainResults("the copy failed")) message = *server;
  TPgDriver& driver = *FDriver;
  Release();
  driver.Fail(message);
}

void TPgCopyIn::Release() {
  FDriver->CopyEnded();
  FDriver = nullptr;
}

void TPgCopyIn::End() {
  if (FEnded) return;
  if (FRowOpen) throw ESqlError("The last copied row was not ended");
  AwaitStart();
  Send();
  if (!Drain() || PQputCopyEnd(Conn(), nullptr) != 1 || !Drain()) FailFromServer();
  FEnded = true;
}

std::uint64_t TPgCopyIn::Finish() {
  End();
  PGconn* conn = Conn();
  if (PQsetnonblocking(conn, 0) != 0) FailFromServer();
  std::optional<std::string> message;
  std::uint64_t rows = 0;
  while (TPgResult result{PQgetResult(conn)}) {
    if (!Succeeded(result.get())) {
      if (!message) message = PQresultErrorMessage(result.get());
      continue;
    }
    const char* tuples = PQcmdTuples(result.get());
    std::from_chars(tuples, tuples + std::strlen(tuples), rows);
  }
  TPgDriver& driver = *FDriver;
  Release();
  if (message) driver.Fail(*message);
  return rows;
}

}  // namespace

std::unique_ptr<TSqlDriver> OpenPgDriver(const TSqlSettings& settings) {
  return std::make_unique<TPgDriver>(settings);
}

}  // namespace varkelo
