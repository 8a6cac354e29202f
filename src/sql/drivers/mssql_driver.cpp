// The SQL Server session over FreeTDS DB-Library: TDS 7.4, UTF-8 as the client
// character set, a login timeout, and every message the library or the server
// reports during a call gathered into the error that call raises.
#include "sql/drivers/mssql_driver.h"

#include "sql/core/sql_error.h"
#include "sql/core/sql_literal.h"

#if VARKELO_HAVE_FREETDS

#include <sybdb.h>

#include <mutex>

namespace varkelo {

namespace {

// What the library and the server said during one call.
struct TMessageSink {
  std::string Text;
  bool Failed = false;

  void Add(std::string_view message) {
    Failed = true;
    if (message.empty() || Text.find(message) != std::string::npos) return;
    if (!Text.empty()) Text += '\n';
    Text += message;
  }
};

// DB-Library's handlers are process-wide and get no context while a login is
// still under way, so each call names the sink of its own thread.
thread_local TMessageSink* CurrentSink = nullptr;

class TSinkScope {
 public:
  explicit TSinkScope(TMessageSink& sink) : FPrevious(CurrentSink) { CurrentSink = &sink; }
  TSinkScope(const TSinkScope&) = delete;
  TSinkScope& operator=(const TSinkScope&) = delete;
  ~TSinkScope() { CurrentSink = FPrevious; }

 private:
  TMessageSink* FPrevious;
};

int OnLibraryError(DBPROCESS*, int, int, int systemError, char* message, char* systemMessage) {
  if (CurrentSink) {
    std::string text = message ? message : "";
    if (systemError > 0 && systemMessage && *systemMessage)
      text += std::string(" (") + systemMessage + ")";
    CurrentSink->Add(text);
  }
  return INT_CANCEL;
}

// Severity 10 and below are informational ("Changed database context to ...").
constexpr int kLowestErrorSeverity = 11;

int OnServerMessage(DBPROCESS*, DBINT, int, int severity, char* message, char*, char*, int) {
  if (CurrentSink && severity >= kLowestErrorSeverity && message) CurrentSink->Add(message);
  return 0;
}

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (dbinit() == FAIL) throw ESqlError("FreeTDS DB-Library could not be initialised");
    dberrhandle(OnLibraryError);
    dbmsghandle(OnServerMessage);
  });
}

struct TLoginDeleter {
  void operator()(LOGINREC* login) const { dbloginfree(login); }
};

struct TProcessDeleter {
  void operator()(DBPROCESS* process) const { dbclose(process); }
};

// FreeTDS reads "host:port" as a port and "host\instance" as a named instance
// whose port the server's browser service tells. Like Microsoft's clients, an
// explicit port wins over an instance name.
std::string ServerName(const TSqlSettings& settings) {
  if (settings.Port == 0) return settings.HostName;
  const auto instance = settings.HostName.find('\\');
  return settings.HostName.substr(0, instance) + ":" + std::to_string(settings.Port);
}

class TMsSqlDriver final : public TSqlDriver {
 public:
  explicit TMsSqlDriver(const TSqlSettings& settings);

  void Execute(const std::string& statement) override;
  void ExecuteBatch(const std::vector<std::string>& statements) override;
  void SetDateOrder(TDateOrder order) override;
  bool TableExists(const std::string& name) override;
  std::string SelectValue(const std::string& statement) override { return Run(statement); }
  void StartTransaction() override { Execute("begin transaction"); }
  void Commit() override { Execute("commit transaction"); }
  void Rollback() override { Execute("if @@trancount > 0 rollback transaction"); }
  std::unique_ptr<TSqlCopyIn> BeginCopy(const std::string&) override {
    throw ESqlError("COPY is available only for PostgreSQL");
  }
  void ReadCopy(const std::string&, const std::function<bool(std::string_view)>&) override {
    throw ESqlError("COPY is available only for PostgreSQL");
  }

 private:
  [[noreturn]] void Fail(const TMessageSink& sink, std::string_view fallback) const {
    throw ESqlError(CleanMessage(sink.Text.empty() ? fallback : sink.Text, FPassword));
  }
  // Runs one batch and returns the first column of its first row, if any.
  std::string Run(const std::string& statement);

  std::string FPassword;
  std::unique_ptr<DBPROCESS, TProcessDeleter> FProcess;
};

TMsSqlDriver::TMsSqlDriver(const TSqlSettings& settings) : FPassword(settings.Password) {
  InitLibrary();
  const std::unique_ptr<LOGINREC, TLoginDeleter> login(dblogin());
  if (!login) throw ESqlError("Out of memory opening the SQL Server connection");
  DBSETLUSER(login.get(), settings.User.c_str());
  DBSETLPWD(login.get(), settings.Password.c_str());
  DBSETLCHARSET(login.get(), "UTF-8");
  DBSETLVERSION(login.get(), DBVERSION_74);
  DBSETLAPP(login.get(), "Varkelo");
  if (!settings.Database.empty()) DBSETLDBNAME(login.get(), settings.Database.c_str());
  dbsetlogintime(settings.ConnectTimeout);

  TMessageSink sink;
  const TSinkScope scope(sink);
  const std::string server = ServerName(settings);
  FProcess.reset(dbopen(login.get(), server.c_str()));
  if (!FProcess) Fail(sink, "Unable to connect to SQL Server \"" + server + "\"");
}

std::string TMsSqlDriver::Run(const std::string& statement) {
  if (statement.find('\0') != std::string::npos)
    throw ESqlError("The statement holds a zero byte, which would cut it short");
  if (statement.find_first_not_of(" \t\r\n") == std::string::npos)
    throw ESqlError("The statement is empty");
  DBPROCESS* process = FProcess.get();
  TMessageSink sink;
  const TSinkScope scope(sink);
  std::string firstValue;
  bool haveValue = false;
  dbfreebuf(process);
  bool ok = dbcmd(process, statement.c_str()) == SUCCEED && dbsqlexec(process) == SUCCEED;
  // Every result set is read to its end, so the next call starts clean.
  for (RETCODE code; ok && (code = dbresults(process)) != NO_MORE_RESULTS;) {
    if (code == FAIL) {
      ok = false;
      break;
    }
    while (dbnextrow(process) == REG_ROW) {
      if (haveValue || dbnumcols(process) < 1) continue;
      const BYTE* data = dbdata(process, 1);
      const DBINT length = dbdatlen(process, 1);
      if (data && length > 0) {
        firstValue.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
      }
      haveValue = true;
    }
  }
  if (!ok) dbcancel(process);
  if (!ok || sink.Failed) Fail(sink, "SQL Server refused the statement");
  return firstValue;
}

void TMsSqlDriver::Execute(const std::string& statement) {
  Run(statement);
}

// DB-Library has no pipeline: the statements go one by one, inside a
// transaction of their own unless the caller holds one, so that a failure
// leaves none of them behind, as on PostgreSQL.
void TMsSqlDriver::ExecuteBatch(const std::vector<std::string>& statements) {
  if (statements.empty()) return;
  const bool ownTransaction = Run("select cast(@@trancount as varchar(10))") == "0";
  if (ownTransaction) StartTransaction();
  for (std::size_t i = 0; i < statements.size(); ++i) {
    try {
      Execute(statements[i]);
    } catch (const ESqlError& error) {
      if (ownTransaction) Rollback();
      throw ESqlBatchError(i, error.Message());
    }
  }
  if (ownTransaction) Commit();
}

void TMsSqlDriver::SetDateOrder(TDateOrder order) {
  switch (order) {
    case doDayMonthYear:
      Execute("set dateformat dmy");
      return;
    case doMonthDayYear:
      Execute("set dateformat mdy");
      return;
    case doYearMonthDay:
      Execute("set dateformat ymd");
      return;
    case doYearDayMonth:
      Execute("set dateformat ydm");
      return;
  }
}

// DB-Library cannot bind parameters to a batch; the name travels as a literal
// quoted by the server's rules, which keeps it a plain value just the same.
bool TMsSqlDriver::TableExists(const std::string& name) {
  return Run("select case when object_id(N" + SingleQuoted(name, bbLineContinuation) +
             ") is null then 'f' else 't' end") == "t";
}

}  // namespace

std::unique_ptr<TSqlDriver> OpenMsSqlDriver(const TSqlSettings& settings) {
  return std::make_unique<TMsSqlDriver>(settings);
}

}  // namespace varkelo

#else

namespace varkelo {

std::unique_ptr<TSqlDriver> OpenMsSqlDriver(const TSqlSettings&) {
  throw ESqlError("SQL Server client library missing: this build has no FreeTDS DB-Library");
}

}  // namespace varkelo

#endif
