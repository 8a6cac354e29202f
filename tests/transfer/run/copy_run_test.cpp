// The copy run against the test PostgreSQL server, with a delimited text table
// as the source: statement order, failures part-way in every mode, empty
// tables, runs refused before anything is sent, literals and dates read back.
#include "transfer/run/copy_run.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "codepage/code_page.h"
#include "delimited/delimited_table.h"
#include "sql/core/sql_error.h"
#include "support/error_text.h"
#include "support/pg_rows.h"
#include "support/temp_folder.h"
#include "transfer/values/transfer_error.h"
#include "transfer/window_text.h"

namespace varkelo {
namespace {

using test::QueryRows;
using test::TRow;

struct TSent {
  TStatementKind Kind;
  std::string Text;
};

class CopyRun : public ::testing::Test {
 protected:
  // A source table with the given lines; the first names the fields.
  void OpenSource(const std::string& lines) {
    FSource.Close();
    FSource.SetFileName(FFolder.Write("source.csv", lines));
    FSource.SetName("source");
    FSource.SetDelimiter(',');
    FSource.SetFirstLineAsSchema(true);
    FSource.SetReadOnly(true);
    FSource.SetFormatSettings(TFormatSettings::Italian());
    FSource.Open();
  }

  TCopyRunResult Run(const test::TPgServer& server, const TRunOptions& options,
                     int codePage = kUtf8CodePage) {
    TCopyRunResult result;
    Run(server, options, result, codePage);
    return result;
  }

  // The same, with `result` telling where a failed run ended.
  void Run(const test::TPgServer& server, const TRunOptions& options, TCopyRunResult& result,
           int codePage = kUtf8CodePage) {
    FSent.clear();
    FProgress.clear();
    TSqlConnection connection;
    test::UseServer(connection, server);
    TCopyRunEvents events;
    events.OnStatement = [this](TStatementKind kind, const std::string& text) {
      FSent.push_back({kind, text});
    };
    events.OnProgress = [this](std::int64_t done, std::int64_t total) {
      FProgress.push_back(test::Italian(ProgressText(done, total)));
    };
    RunCopy(FSource, codePage, connection, options, events, result);
  }

  // The run's error message; fails the test when it ran through.
  std::string FailedRun(const test::TPgServer& server, const TRunOptions& options,
                        int codePage = kUtf8CodePage) {
    TCopyRunResult result;
    return FailedRun(server, options, result, codePage);
  }

  std::string FailedRun(const test::TPgServer& server, const TRunOptions& options,
                        TCopyRunResult& result, int codePage = kUtf8CodePage) {
    try {
      Run(server, options, result, codePage);
    } catch (const EDatabaseError& error) {
      return error.Message();
    }
    ADD_FAILURE() << "the run did not fail";
    return {};
  }

  std::vector<TStatementKind> SentKinds() const {
    std::vector<TStatementKind> kinds;
    for (const auto& sent : FSent) kinds.push_back(sent.Kind);
    return kinds;
  }

  test::TTempFolder FFolder;
  TDelimitedTable FSource;
  std::vector<TSent> FSent;
  std::vector<std::string> FProgress;
};

constexpr TCopyMode kModes[] = {cmExact, cmBatch, cmCopy};

TEST_F(CopyRun, ScriptDeleteAndOneInsertPerRecordInThatOrder) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("NOME,CITTA\nAnna,Roma\nO'Brien,C:\\dati\\file\nZoe,\n");
  for (const TCopyMode mode : {cmExact, cmBatch}) {
    test::ExecuteOn(server, "drop table if exists run_order");
    const auto result = Run(server, {"run_order", true, true, mode});
    EXPECT_TRUE(result.TableCreated);
    EXPECT_TRUE(result.TableEmptied);
    EXPECT_EQ(result.Records, 3);
    EXPECT_EQ(SentKinds(),
              (std::vector<TStatementKind>{skScript, skDelete, skInsert, skInsert, skInsert}));
    EXPECT_EQ(FSent[0].Text.rfind("-- POSTGRESQL\r\nCREATE TABLE run_order (\r\n", 0), 0u);
    EXPECT_EQ(FSent[1].Text, "delete from run_order");
    EXPECT_EQ(FSent[3].Text,
              "insert into run_order ( \r\nNOME,\r\nCITTA\r\n)\r\nvalues ( \r\n'O''Brien',"
              "\r\n'C:\\dati\\file'\r\n)");
    EXPECT_EQ(FProgress.back(), "Importati 3 su 3");
    // Backslashes and quotes arrive as they were in the source.
    EXPECT_EQ(QueryRows(server, "select nome, citta from run_order order by idkey"),
              (std::vector<TRow>{{"Anna", "Roma"}, {"O'Brien", "C:\\dati\\file"}, {"Zoe", ""}}));
  }
}

// Escapes and control characters on both sides of eight-byte boundaries.
const std::string kAwkward = "Tab\tbed; a longer\\value\x01 with\ttabs\\";

TEST_F(CopyRun, CopyModeSendsTheSameValuesAndLeavesTheSameTable) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("NOME,CITTA\nAnna,Roma\nO'Brien,C:\\dati\\file\n" + kAwkward + ",\\N\n");
  test::ExecuteOn(server, "drop table if exists RunCopy");
  const auto result = Run(server, {"RunCopy", true, true, cmCopy});
  EXPECT_EQ(result.Records, 3);
  EXPECT_EQ(SentKinds(), (std::vector<TStatementKind>{skScript, skDelete, skCopy}));
  // The table goes in without its primary key, added after the load.
  EXPECT_EQ(FSent[0].Text,
            "-- POSTGRESQL\r\nCREATE TABLE RunCopy (\r\nidkey serial,\r\nNOME varchar(38),\r\n"
            "CITTA varchar(38)\r\n)");
  EXPECT_EQ(FSent[2].Text, "copy RunCopy (idkey, NOME, CITTA) from stdin with (freeze)");
  EXPECT_EQ(
      QueryRows(server, "select idkey, nome, citta from runcopy order by idkey"),
      (std::vector<TRow>{
          {"1", "Anna", "Roma"}, {"2", "O'Brien", "C:\\dati\\file"}, {"3", kAwkward, "\\N"}}));
  // The key as the script declares it, and the sequence going on after the rows.
  EXPECT_EQ(QueryRows(server,
                      "select conname from pg_constraint "
                      "where conrelid = 'runcopy'::regclass and contype = 'p'"),
            (std::vector<TRow>{{"runcopy_pkey"}}));
  test::ExecuteOn(server, "insert into runcopy (nome) values ('dopo')");
  EXPECT_EQ(QueryRows(server, "select idkey from runcopy where nome = 'dopo'"),
            (std::vector<TRow>{{"4"}}));

  // Into an existing table the rows take their keys from the sequence.
  const auto again = Run(server, {"RunCopy", true, false, cmCopy});
  EXPECT_TRUE(again.TableExisted);
  EXPECT_EQ(FSent[0].Text, "copy RunCopy (NOME, CITTA) from stdin");
  EXPECT_EQ(QueryRows(server, "select max(idkey), count(*) from runcopy"),
            (std::vector<TRow>{{"7", "7"}}));
}

// The copy mode adds the primary key of a table it creates after the rows
// are in; the table ends as the other modes leave theirs: the same columns,
// defaults, constraints, index, sequence and rows.
TEST_F(CopyRun, KeyAddedAfterTheLoadLeavesTheSameTable) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("NOME,CITTA\nAnna,Roma\nO'Brien,C:\\dati\nZoe,\n");
  const std::string shape =
      "select 'column', attname || ' ' || format_type(atttypid, atttypmod) || ' ' || attnotnull "
      "|| ' ' || coalesce(pg_get_expr(adbin, adrelid), '') from pg_attribute left join "
      "pg_attrdef on adrelid = attrelid and adnum = attnum where attrelid = 'run_shape'::regclass "
      "and attnum > 0 and not attisdropped "
      "union all select 'constraint', conname || ' ' || pg_get_constraintdef(oid) from "
      "pg_constraint where conrelid = 'run_shape'::regclass "
      "union all select 'index', pg_get_indexdef(indexrelid) || ' ' || indisprimary || ' ' || "
      "indisvalid from pg_index where indrelid = 'run_shape'::regclass "
      "union all select 'sequence', last_value || ' ' || is_called from run_shape_idkey_seq "
      "union all select 'rows', string_agg(idkey || ':' || nome || ':' || citta, ',' order by "
      "idkey) from run_shape order by 1, 2";
  std::vector<TRow> shapes[3];
  for (const TCopyMode mode : kModes) {
    test::ExecuteOn(server, "drop table if exists run_shape");
    Run(server, {"run_shape", true, false, mode});
    shapes[mode] = QueryRows(server, shape);
  }
  ASSERT_EQ(shapes[cmExact].size(), 7u);
  EXPECT_EQ(shapes[cmExact][4], (TRow{"index",
                                      "CREATE UNIQUE INDEX run_shape_pkey ON public.run_shape "
                                      "USING btree (idkey) true true"}));
  EXPECT_EQ(shapes[cmCopy], shapes[cmExact]);
  EXPECT_EQ(shapes[cmBatch], shapes[cmExact]);
}

TEST_F(CopyRun, FailedCopyLeavesNothing) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("NOME,CITTA\nuno,a\ndue,b\n");
  test::ExecuteOn(server,
                  "drop table if exists run_nothing; create table run_nothing (nome text);"
                  "insert into run_nothing values ('resta')");
  // Emptying ran, then the copy failed on the missing column: nothing of it stays.
  FailedRun(server, {"run_nothing", true, true, cmCopy});
  EXPECT_EQ(QueryRows(server, "select nome from run_nothing"), (std::vector<TRow>{{"resta"}}));

  // A table the run created goes with the failed records (here a value that is no UTF-8).
  OpenSource("N\n1\ncaf\xE9\n");
  test::ExecuteOn(server, "drop table if exists run_gone");
  FailedRun(server, {"run_gone", true, false, cmCopy});
  EXPECT_EQ(QueryRows(server, "select to_regclass('run_gone') is null"),
            (std::vector<TRow>{{"t"}}));
}

TEST_F(CopyRun, FailureAtTheThirdRecord) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("N,T\n1,a\n2,b\nx,c\n4,d\n");
  const struct {
    TCopyMode Mode;
    std::size_t BatchSize;
    std::vector<TRow> Kept;
  } cases[] = {
      {cmExact, 1000, {{"1"}, {"2"}}},
      {cmBatch, 1000, {{"1"}, {"2"}}},
      // The first transaction (two records) stays, the second is replayed.
      {cmBatch, 2, {{"1"}, {"2"}}},
      {cmBatch, 1, {{"1"}, {"2"}}},
      {cmCopy, 1000, {}},
  };
  for (const auto& c : cases) {
    test::ExecuteOn(server, "drop table if exists run_fail; create table run_fail (n int, t text)");
    TRunOptions options{"run_fail", false, false, c.Mode};
    options.BatchSize = c.BatchSize;
    const std::string message = FailedRun(server, options);
    EXPECT_NE(message.find("invalid input syntax for type integer: \"x\""), std::string::npos)
        << message;
    EXPECT_EQ(QueryRows(server, "select n from run_fail order by n"), c.Kept)
        << c.Mode << " " << c.BatchSize;
    if (c.Mode != cmCopy) {
      EXPECT_EQ(FProgress.back(), "Importati 2 su 4");
    }
  }
}

// The rows a failed batch leaves carry the keys the exact mode gives them, and
// the key goes on as after the exact mode's failure: the rolled-back
// transaction's keys are given back before its statements are replayed.
TEST_F(CopyRun, BatchFailureNumbersTheKeptRowsAsTheExactMode) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("N,T\n1,a\n2,b\n3,c\nx,d\n5,e\n");
  const struct {
    TCopyMode Mode;
    std::size_t BatchSize;
    bool Typed;
  } cases[] = {
      {cmExact, 1000, false}, {cmBatch, 1000, false}, {cmBatch, 2, false}, {cmBatch, 1000, true}};
  // The keys kept, then the key the next row would take.
  std::vector<TRow> exact;
  for (const auto& c : cases) {
    test::ExecuteOn(server,
                    "drop table if exists run_keys;"
                    "create table run_keys (idkey serial primary key, n int, t text)");
    TRunOptions options{"run_keys", false, false, c.Mode};
    options.BatchSize = c.BatchSize;
    options.Columns = c.Typed ? ctTyped : ctPlain;
    FailedRun(server, options);
    std::vector<TRow> keys = QueryRows(server, "select idkey, n from run_keys order by idkey");
    keys.push_back(QueryRows(server, "select nextval('run_keys_idkey_seq')")[0]);
    if (c.Mode == cmExact) exact = keys;
    EXPECT_EQ(keys, exact) << c.Mode << " " << c.BatchSize << " " << c.Typed;
  }
  EXPECT_EQ(exact, (std::vector<TRow>{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4"}}));
}

// The batch mode sends the values through COPY; typed columns must read them
// as they read the exact mode's literals, and a failure must be the exact
// mode's own.
TEST_F(CopyRun, BatchModeStoresAndFailsAsTheExactMode) {
  VARKELO_REQUIRE_PG(server);
  const std::string columns =
      " (n int, importo numeric(8,2), giorno date, attivo boolean, sigla char(3), note "
      "varchar(12), testo text)";
  // Enough records for the batch mode's multi-row statements.
  std::string rows = "N,IMPORTO,GIORNO,ATTIVO,SIGLA,NOTE,TESTO\n";
  for (int i = 0; i < 60; ++i) {
    rows += std::to_string(1000 + i) + ",1234.567,05/03/2024,True,ab,O'Brien,C:\\dati\\file\n";
    rows += std::to_string(-1000 - i) + ",0.005,29/02/2024,False,,,\n";
  }
  std::vector<TRow> stored[2];
  std::string failures[2];
  std::vector<std::string> told[2];
  for (const TCopyMode mode : {cmExact, cmBatch}) {
    test::ExecuteOn(server, "drop table if exists run_typed; create table run_typed" + columns);
    OpenSource(rows);
    Run(server, {"run_typed", false, false, mode});
    for (const TSent& sent : FSent) told[mode].push_back(sent.Text);
    stored[mode] = QueryRows(server,
                             "select n, importo::text, giorno::text, attivo::text, '[' || sigla || "
                             "']', note, testo from run_typed order by n");
    OpenSource(rows + "3,1,01/01/2000,True,x,una nota troppo lunga,\n");
    test::ExecuteOn(server, "delete from run_typed");
    failures[mode] = FailedRun(server, {"run_typed", false, false, mode});
    EXPECT_EQ(QueryRows(server, "select count(*) from run_typed"), (std::vector<TRow>{{"120"}}));
  }
  ASSERT_EQ(stored[cmExact].size(), 120u);
  EXPECT_EQ(stored[cmExact].front(), (TRow{"-1059", "0.01", "2024-02-29", "false", "[]", "", ""}));
  EXPECT_EQ(stored[cmExact].back(),
            (TRow{"1059", "1234.57", "2024-03-05", "true", "[ab]", "O'Brien", "C:\\dati\\file"}));
  EXPECT_EQ(stored[cmBatch], stored[cmExact]);
  // Each record is told as the INSERT the exact mode sends.
  EXPECT_EQ(told[cmBatch], told[cmExact]);
  EXPECT_NE(failures[cmExact].find("value too long"), std::string::npos) << failures[cmExact];
  EXPECT_EQ(failures[cmBatch], failures[cmExact]);
}

// Wherever record k falls among the transactions, a batch run failing there
// keeps records 1..k-1, reports the failure as the exact mode does, and a
// resumed run, once the value is mended, completes the table, each record once.
TEST_F(CopyRun, BatchFailureAtAnyRecordKeepsThePrefixAndResumes) {
  VARKELO_REQUIRE_PG(server);
  const struct {
    std::string Where;
    int Records, Failing;
    std::size_t BatchSize;
  } cases[] = {
      {"the first record", 10, 1, 4},
      {"the last record of a transaction", 10, 8, 4},
      {"the first record of the next transaction", 10, 9, 4},
      {"the last record of the table", 10, 10, 4},
      {"inside the last transaction", 9, 8, 3},
      {"inside a later transaction", 250, 205, 120},
      {"inside a short last transaction", 250, 230, 120},
      {"inside the only transaction", 250, 50, 1000},
  };
  // Records 1..n holding their numbers, but an "x" at `failing` (none for 0).
  const auto source = [](int records, int failing) {
    std::string lines = "N\n";
    for (int i = 1; i <= records; ++i)
      lines += (i == failing ? std::string("x") : std::to_string(i)) + "\n";
    return lines;
  };
  // Rows, distinct values, lowest and highest (0 for none), their sum, and
  // rows whose key is not their record's number.
  const auto stored = [&server] {
    return QueryRows(server,
                     "select count(*), count(distinct n), coalesce(min(n), 0), "
                     "coalesce(max(n), 0), coalesce(sum(n), 0), "
                     "count(*) filter (where idkey <> n) from run_late");
  };
  // What records 1..k of the source leave.
  const auto prefix = [](int k) {
    const std::string count = std::to_string(k);
    return std::vector<TRow>{
        {count, count, k > 0 ? "1" : "0", count, std::to_string(k * (k + 1) / 2), "0"}};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("failing at " + c.Where);
    OpenSource(source(c.Records, c.Failing));
    TCopyRunResult ended[2];
    std::string messages[2];
    for (const TCopyMode mode : {cmExact, cmBatch}) {
      test::ExecuteOn(server,
                      "drop table if exists run_late;"
                      "create table run_late (idkey serial primary key, n int)");
      TRunOptions options{"run_late", false, false, mode};
      options.BatchSize = c.BatchSize;
      messages[mode] = FailedRun(server, options, ended[mode]);
      EXPECT_EQ(stored(), prefix(c.Failing - 1)) << mode;
    }
    EXPECT_NE(messages[cmBatch].find("invalid input syntax for type integer: \"x\""),
              std::string::npos)
        << messages[cmBatch];
    EXPECT_EQ(messages[cmBatch], messages[cmExact]);
    EXPECT_EQ(ended[cmBatch].EndRecord, c.Failing);
    EXPECT_EQ(ended[cmBatch].EndRecNo, ended[cmExact].EndRecNo);
    EXPECT_EQ(ended[cmBatch].EndField, ended[cmExact].EndField);
    EXPECT_EQ(ended[cmBatch].Stored(), c.Failing - 1);
    EXPECT_EQ(ended[cmExact].EndRecord, c.Failing);
    EXPECT_EQ(ended[cmExact].Stored(), c.Failing - 1);

    // The bad value mended, the run goes on from what the table holds.
    OpenSource(source(c.Records, 0));
    TRunOptions resume{"run_late", false, false, cmBatch};
    resume.BatchSize = c.BatchSize;
    resume.Resume = true;
    const TCopyRunResult resumed = Run(server, resume);
    EXPECT_EQ(resumed.Resumed, c.Failing - 1);
    EXPECT_EQ(resumed.Records, c.Records - c.Failing + 1);
    EXPECT_EQ(stored(), prefix(c.Records));
  }
}

TEST_F(CopyRun, EmptyTableRunsCreateAndDeleteAndInsertsNothing) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("NOME,CITTA\n");
  for (const TCopyMode mode : kModes) {
    test::ExecuteOn(server, "drop table if exists run_empty");
    const auto result = Run(server, {"run_empty", true, true, mode});
    EXPECT_EQ(result.Records, 0);
    EXPECT_EQ(SentKinds(), (std::vector<TStatementKind>{skScript, skDelete})) << mode;
    EXPECT_EQ(QueryRows(server, "select count(*) from run_empty"), (std::vector<TRow>{{"0"}}));
  }
}

TEST_F(CopyRun, ExistingTableSkipsTheCreateStep) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("NOME\nnuovo\n");
  test::ExecuteOn(server,
                  "drop table if exists run_exists; create table run_exists (nome text);"
                  "insert into run_exists values ('vecchio')");
  const auto result = Run(server, {"run_exists", true, false, cmExact});
  EXPECT_TRUE(result.TableExisted);
  EXPECT_FALSE(result.TableCreated);
  EXPECT_EQ(SentKinds(), (std::vector<TStatementKind>{skInsert}));
  EXPECT_EQ(QueryRows(server, "select nome from run_exists order by nome"),
            (std::vector<TRow>{{"nuovo"}, {"vecchio"}}));
}

TEST_F(CopyRun, RefusedRunsSendNothing) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("NOME\nuno\n");
  test::ExecuteOn(server,
                  "drop table if exists run_refused; create table run_refused (nome text);"
                  "insert into run_refused values ('resta')");
  const auto refused = [&](const std::string& protocol, const TRunOptions& options) {
    FSent.clear();
    TSqlConnection connection;
    test::UseServer(connection, server, protocol);
    TCopyRunEvents events;
    events.OnStatement = [this](TStatementKind kind, const std::string& text) {
      FSent.push_back({kind, text});
    };
    EXPECT_THROW(RunCopy(FSource, kUtf8CodePage, connection, options, events), ETransferError)
        << protocol;
    EXPECT_FALSE(connection.Connected());
    EXPECT_TRUE(FSent.empty());
  };
  for (const char* protocol : {"PostgreSQL", "", "MySQL"})
    refused(protocol, {"run_refused", true, true, cmExact});
  refused("postgresql", {"", true, true, cmExact});
  refused("mssql", {"run_refused", true, true, cmCopy});
  FSource.Close();
  refused("postgresql", {"run_refused", true, true, cmExact});
  EXPECT_EQ(QueryRows(server, "select nome from run_refused"), (std::vector<TRow>{{"resta"}}));
}

// The refusal of the copy mode names the server families that have a bulk load.
TEST_F(CopyRun, CopyModeNeedsAFamilyWithABulkLoad) {
  OpenSource("NOME\nuno\n");
  TSqlConnection connection;
  connection.SetProtocol("mssql");
  EXPECT_EQ(test::ErrorOf([&] {
              CheckCopyRun(FSource, kUtf8CodePage, connection, {"t", true, true, cmCopy});
            }),
            "La modalità copy è disponibile solo per PostgreSQL, MariaDB, SQLite.");
  EXPECT_EQ(test::ErrorOf([&] {
              CheckCopyRun(FSource, kUtf8CodePage, connection, {"t", true, true, cmBatch});
            }),
            "");
}

// No SQL Server runs here: the run goes through the SQL Server driver, whose
// message about the closed port is the run's error.
TEST_F(CopyRun, SqlServerRunReportsTheDriversMessage) {
  OpenSource("NOME\nuno\n");
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(socket);
  TSqlConnection connection;
  connection.SetHostName("127.0.0.1");
  connection.SetPort(ntohs(address.sin_port));
  connection.SetUser("sa");
  connection.SetPassword("not-shown-anywhere");
  connection.SetProtocol("mssql");
  connection.SetConnectTimeout(5);
  for (const TCopyMode mode : {cmExact, cmBatch}) {
    try {
      RunCopy(FSource, kUtf8CodePage, connection, {"t", true, true, mode});
      ADD_FAILURE() << "the run went through";
    } catch (const ESqlError& error) {
      EXPECT_FALSE(error.Message().empty());
      EXPECT_EQ(error.Message().find("not-shown-anywhere"), std::string::npos);
    }
    EXPECT_FALSE(connection.Connected());
  }
}

TEST_F(CopyRun, TableNameCannotCarryASecondStatement) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("NOME\nuno\n");
  test::ExecuteOn(server, "drop table if exists victim; create table victim (n int)");
  for (const bool create : {true, false}) {
    EXPECT_THROW(Run(server, {"victim; drop table victim", create, true, cmExact}), ESqlError);
    EXPECT_EQ(QueryRows(server, "select to_regclass('victim') is not null"),
              (std::vector<TRow>{{"t"}}));
  }
}

TEST_F(CopyRun, DatesAreReadInTheUsersOrder) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("GIORNO\n05/03/2024\n");
  const struct {
    std::string ShortDateFormat, Stored;
  } cases[] = {{"dd/mm/yyyy", "2024-03-05"}, {"mm/dd/yyyy", "2024-05-03"}};
  for (const auto& c : cases) {
    TFormatSettings settings = TFormatSettings::Italian();
    settings.ShortDateFormat = c.ShortDateFormat;
    FSource.SetFormatSettings(settings);
    test::ExecuteOn(server, "drop table if exists run_date; create table run_date (giorno date)");
    Run(server, {"run_date", false, false, cmExact});
    EXPECT_EQ(QueryRows(server, "select giorno::text from run_date"),
              (std::vector<TRow>{{c.Stored}}));
  }
}

TEST_F(CopyRun, UnrepresentableValueStopsTheRunNamingRecordAndField) {
  VARKELO_REQUIRE_PG(server);
  const struct {
    int CodePage;
    std::string Bad;
    std::string Problem;
  } cases[] = {
      {kUtf8CodePage, "caf\xE9", "non è testo UTF-8 valido"},
      {1253, "\xD2", "codepage 1253"},
  };
  for (const auto& c : cases) {
    OpenSource("NOME,CITTA\nuno,a\ndue," + c.Bad + "\ntre,c\n");
    for (const TCopyMode mode : kModes) {
      test::ExecuteOn(server,
                      "drop table if exists run_bad; create table run_bad (nome text, citta text)");
      const TRunOptions options{"run_bad", false, false, mode};
      const std::string message = FailedRun(server, options, c.CodePage);
      // The record as the table numbers it: here its line, the first naming the fields.
      EXPECT_EQ(message.rfind("Record 3, campo CITTA: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Problem), std::string::npos) << message;
      EXPECT_EQ(QueryRows(server, "select nome from run_bad"),
                mode == cmCopy ? std::vector<TRow>{} : std::vector<TRow>{{"uno"}})
          << mode;
      // The result kept while the run went says where it ended and what stays.
      TSqlConnection connection;
      test::UseServer(connection, server);
      test::ExecuteOn(server, "truncate run_bad");
      TCopyRunResult result;
      EXPECT_THROW(RunCopy(FSource, c.CodePage, connection, options, {}, result), ETransferError);
      EXPECT_TRUE(result.Sending);
      EXPECT_EQ(result.EndRecord, 2) << mode;
      EXPECT_EQ(result.EndRecNo, 3) << mode;
      EXPECT_EQ(result.EndField, "CITTA") << mode;
      EXPECT_EQ(result.Stored(), mode == cmCopy ? 0 : 1) << mode;
    }
  }
}

// A table the caller made fresh for the run is loaded frozen (its pages all
// visible at once) when it is empty; rows already in it are resumed after,
// never dropped.
TEST_F(CopyRun, FreshTablesGoInFrozenAndKeepRowsAlreadyThere) {
  VARKELO_REQUIRE_PG(server);
  OpenSource("N\n1\n2\n3\n");
  const auto allVisible = [&server] {
    test::ExecuteOn(server, "analyze run_fresh");
    return QueryRows(server, "select relallvisible > 0 from pg_class where relname = 'run_fresh'");
  };
  TRunOptions options{"run_fresh", false, false, cmCopy};
  options.Resume = true;
  options.FreshTable = true;
  for (const int stored : {0, 1}) {
    test::ExecuteOn(server,
                    "drop table if exists run_fresh; create table run_fresh (idkey serial, n int)");
    if (stored > 0) test::ExecuteOn(server, "insert into run_fresh (n) values (1)");
    EXPECT_EQ(Run(server, options).Resumed, stored);
    EXPECT_EQ(QueryRows(server, "select idkey, n from run_fresh order by idkey"),
              (std::vector<TRow>{{"1", "1"}, {"2", "2"}, {"3", "3"}}));
    EXPECT_EQ(allVisible(), (std::vector<TRow>{{stored == 0 ? "t" : "f"}})) << stored;
  }
}

}  // namespace
}  // namespace varkelo
