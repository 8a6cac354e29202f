// Runs that end part-way, against the test PostgreSQL server: the server ends
// the run's connection in the middle of each mode, the report says where and how
// much is stored, and a resumed run completes the table exactly as an
// uninterrupted run fills it; resuming refuses a table that does not hold the
// source's first records; a connection the server ended is opened again before
// the next run.
#include <gtest/gtest.h>

#include "support/dbf_builder.h"
#include "support/pg_rows.h"
#include "support/servers_file.h"
#include "support/temp_folder.h"
#include "transfer/import_session.h"
#include "transfer/window_text.h"

namespace varkelo {
namespace {

using test::QueryRows;
using test::TDbfBuilder;
using test::TRow;
using test::TTempFolder;

// Ends the program's connections whose last statement names the table, and
// waits until they are gone.
void TerminateRunOn(const test::TPgServer& server, const std::string& table) {
  const auto ended = QueryRows(
      server,
      "select pg_terminate_backend(pid, 10000) from pg_stat_activity where application_name = "
      "'Varkelo' and pid <> pg_backend_pid() and query like '%" +
          table + "%'");
  ASSERT_EQ(ended, (std::vector<TRow>{{"t"}})) << table;
}

std::int64_t RowCount(const test::TPgServer& server, const std::string& table) {
  if (QueryRows(server, "select to_regclass('" + table + "') is null") == std::vector<TRow>{{"t"}})
    return 0;
  return std::stoll(*QueryRows(server, "select count(*) from " + table)[0][0]);
}

std::vector<TRow> Rows(const test::TPgServer& server, const std::string& table) {
  return QueryRows(server, "select idkey, nome, qta from " + table + " order by idkey");
}

class RunInterruption : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto server = test::TestPgServer();
    if (!server) return;
    FSession.OpenProfiles(FFolder.Write(
        "servers.csv", test::ServersFile({test::ProfileLine("Prova", *server, server->Password)})));
  }

  // Eleven records, the third flagged deleted: ten are copied.
  std::string WriteSource(const std::string& name, const std::string& tenth = "Lia") {
    TDbfBuilder builder(0x03);
    builder.Field("NOME", 'C', 10).Field("QTA", 'N', 6);
    const std::vector<std::string> names = {"Anna",  "Bruno", "Cancellato", "Carla",
                                            "Dario", "Elena", "Fabio",      "Gina",
                                            "Ugo",   "Ivo",   tenth};
    for (std::size_t i = 0; i < names.size(); ++i)
      builder.Record({names[i], std::to_string(i + 1)}, i == 2);
    return builder.WriteTo(FFolder.Path() / name);
  }

  const TRunOutcome& Run(const std::string& path, const std::string& table, TCopyMode mode,
                         bool resume, const TImportRunEvents& events = {}) {
    FSession.OpenSource(path, saReadOnly);
    TRunOptions request{table, true, false, mode};
    request.BatchSize = 3;
    request.Resume = resume;
    FSession.PrepareImport(request);
    return FSession.Run(events);
  }

  std::string FailedRun(const std::string& path, const std::string& table, TCopyMode mode,
                        bool resume, const TImportRunEvents& events = {}) {
    try {
      Run(path, table, mode, resume, events);
    } catch (const std::exception& error) {
      return error.what();
    }
    ADD_FAILURE() << "the run went through";
    return {};
  }

  TTempFolder FFolder;
  TImportSession FSession;
};

TEST_F(RunInterruption, EndedSessionIsReportedAndTheResumedRunCompletesTheTable) {
  VARKELO_REQUIRE_PG(server);
  const std::string path = WriteSource("clienti.dbf");
  test::ExecuteOn(server, "drop table if exists resume_whole_ended");
  ASSERT_EQ(Run(path, "resume_whole_ended", cmExact, false).Result.Records, 10);
  const std::vector<TRow> whole = Rows(server, "resume_whole_ended");

  const struct {
    TCopyMode Mode;
    std::string Table;
    // Where each mode ends when the connection is lost after three records
    // reported: the exact and batch modes at the first record not stored,
    // the copy mode at the last record read, having stored nothing.
    std::int64_t Record;
    std::int64_t RecNo;
    std::int64_t Stored;
  } cases[] = {
      {cmExact, "resume_exact", 4, 5, 3},
      {cmBatch, "resume_batch", 4, 5, 3},
      {cmCopy, "resume_copy", 10, 11, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Table);
    test::ExecuteOn(server, "drop table if exists " + c.Table);
    bool ended = false;
    TImportRunEvents events;
    events.OnProgress = [&](std::int64_t done, std::int64_t) {
      if (done >= 3 && !ended) {
        ended = true;
        TerminateRunOn(server, c.Table);
      }
    };
    const std::string message = FailedRun(path, c.Table, c.Mode, false, events);
    ASSERT_TRUE(FSession.Outcome().Report);
    const TRunReport& report = *FSession.Outcome().Report;
    EXPECT_EQ(report.Record, c.Record);
    EXPECT_EQ(report.Total, 11);
    EXPECT_EQ(report.RecNo, c.RecNo);
    EXPECT_EQ(report.Stored, c.Stored);
    EXPECT_EQ(report.Stored, RowCount(server, c.Table));
    EXPECT_EQ(test::Italian(FSession.Outcome().Error), message);
    EXPECT_NE(message.find("Import interrotto al record " + std::to_string(c.Record) +
                           " di 11 (record n. " + std::to_string(c.RecNo) + " del file)."),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Record salvati sul server: " + std::to_string(c.Stored)),
              std::string::npos)
        << message;

    // The connection is dead; the next run opens it again and goes on after
    // the stored records.
    const TRunOutcome& resumed = Run(path, c.Table, c.Mode, true);
    EXPECT_EQ(resumed.State, rsCompleted);
    EXPECT_EQ(resumed.Result.Resumed, c.Stored);
    EXPECT_EQ(resumed.Result.Records, 10 - c.Stored);
    EXPECT_EQ(resumed.Done, 10);
    EXPECT_EQ(Rows(server, c.Table), whole);
    // The keys go on from there too.
    test::ExecuteOn(server, "insert into " + c.Table + " (nome, qta) values ('dopo', 0)");
    EXPECT_EQ(QueryRows(server, "select max(idkey) from " + c.Table), (std::vector<TRow>{{"11"}}));
  }
}

// A stop asked for part-way ends each mode where nothing is half-sent and
// says where the next run goes on.
TEST_F(RunInterruption, StoppedRunResumesWhereItsReportSays) {
  VARKELO_REQUIRE_PG(server);
  const std::string path = WriteSource("clienti.dbf");
  test::ExecuteOn(server, "drop table if exists resume_whole_stopped");
  Run(path, "resume_whole_stopped", cmExact, false);
  const std::vector<TRow> whole = Rows(server, "resume_whole_stopped");
  for (const TCopyMode mode : {cmExact, cmBatch, cmCopy}) {
    SCOPED_TRACE(mode);
    test::ExecuteOn(server, "drop table if exists resume_stop");
    int asked = 0;
    TImportRunEvents events;
    // Asked before every record: the fifth is record 6 in the file.
    events.ShouldStop = [&asked] { return ++asked == 5; };
    const TRunOutcome& stopped = Run(path, "resume_stop", mode, false, events);
    ASSERT_EQ(stopped.State, rsStopped);
    ASSERT_TRUE(stopped.Report);
    // Batch: record 4 was gathered for the second transaction and dropped.
    const std::int64_t stored = mode == cmExact ? 4 : mode == cmBatch ? 3 : 0;
    EXPECT_EQ(stopped.Report->Stored, stored);
    EXPECT_EQ(stopped.Report->Record, stored + 1);
    EXPECT_EQ(RowCount(server, "resume_stop"), stored);
    EXPECT_EQ(test::Italian(RunReportText(*stopped.Report))
                  .rfind("Import interrotto su richiesta prima del record " +
                             std::to_string(stored + 1) + " di 11",
                         0),
              0u)
        << test::Italian(RunReportText(*stopped.Report));
    EXPECT_EQ(Run(path, "resume_stop", mode, true).Result.Resumed, stored);
    EXPECT_EQ(Rows(server, "resume_stop"), whole);
  }
}

TEST_F(RunInterruption, ResumeRefusesATableThatDoesNotHoldTheSourcesFirstRecords) {
  VARKELO_REQUIRE_PG(server);
  const std::string path = WriteSource("clienti.dbf");
  const std::string other = WriteSource("altro.dbf", "Zeno");
  const auto stopAfter = [](int records) {
    TImportRunEvents events;
    events.ShouldStop = [asked = 0, records]() mutable { return ++asked > records; };
    return events;
  };
  const auto prefix = [&](int records) {
    test::ExecuteOn(server, "drop table if exists resume_check");
    Run(path, "resume_check", cmExact, false, stopAfter(records));
  };
  const std::string refused = "Impossibile riprendere l'import nella tabella resume_check: ";
  const std::string nothingSent = " Nessun dato è stato inviato.";
  const struct {
    std::string Name;
    std::function<void()> Arrange;
    std::string Source;
    std::string Why;
  } cases[] = {
      {"another source file", [&] { prefix(10); }, other,
       "l'ultima riga (idkey 10) non corrisponde al record 10 del file (record n. 11): il campo "
       "NOME è diverso. Il file non è quello dell'import interrotto, o la tabella è cambiata."},
      {"the last row changed",
       [&] {
         prefix(4);
         test::ExecuteOn(server, "update resume_check set qta = 99 where idkey = 4");
       },
       path,
       "l'ultima riga (idkey 4) non corrisponde al record 4 del file (record n. 5): il campo "
       "QTA è diverso. Il file non è quello dell'import interrotto, o la tabella è cambiata."},
      {"a row deleted",
       [&] {
         prefix(4);
         test::ExecuteOn(server, "delete from resume_check where idkey = 2");
       },
       path,
       "l'ultima riga (idkey 4) non corrisponde al record 3 del file (record n. 4): il campo "
       "NOME è diverso. Il file non è quello dell'import interrotto, o la tabella è cambiata."},
      {"more rows than records",
       [&] {
         prefix(10);
         test::ExecuteOn(server, "insert into resume_check (nome, qta) values ('x', 0)");
       },
       path, "contiene 11 righe, più dei 10 record da copiare del file."},
      {"no key",
       [&] {
         test::ExecuteOn(server,
                         "drop table if exists resume_check; create table resume_check (nome "
                         "text, qta int); insert into resume_check values ('Anna', 1)");
       },
       path, "manca la colonna idkey che numera i record copiati ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Arrange();
    const std::vector<TRow> before = QueryRows(server, "select * from resume_check order by 1, 2");
    std::vector<std::string> sent;
    TImportRunEvents events;
    events.OnStatement = [&sent](TStatementKind, const std::string& text) { sent.push_back(text); };
    const std::string message = FailedRun(c.Source, "resume_check", cmBatch, true, events);
    EXPECT_EQ(message.rfind(refused + c.Why, 0), 0u) << message;
    EXPECT_NE(message.find(nothingSent), std::string::npos) << message;
    EXPECT_FALSE(FSession.Outcome().Report);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(QueryRows(server, "select * from resume_check order by 1, 2"), before);
  }
  // Resuming and emptying the table contradict each other.
  FSession.OpenSource(path, saReadOnly);
  TRunOptions request{"resume_check", true, true, cmExact};
  request.Resume = true;
  FSession.PrepareImport(request);
  EXPECT_THROW(FSession.CheckRun(), ETransferError);
}

// Connected() only says a connection was opened; a run notices that the server
// ended it and opens a new one before it sends anything.
TEST_F(RunInterruption, RunAfterTheServerEndedTheSessionSucceeds) {
  VARKELO_REQUIRE_PG(server);
  const std::string path = WriteSource("clienti.dbf");
  test::ExecuteOn(server, "drop table if exists resume_again");
  Run(path, "resume_again", cmExact, false);
  TerminateRunOn(server, "resume_again");
  EXPECT_TRUE(FSession.Connection().Connected());
  FSession.OpenSource(path, saReadOnly);
  FSession.PrepareImport({"resume_again", true, true, cmBatch});
  EXPECT_EQ(FSession.Run().State, rsCompleted);
  EXPECT_EQ(RowCount(server, "resume_again"), 10);
}

}  // namespace
}  // namespace varkelo
