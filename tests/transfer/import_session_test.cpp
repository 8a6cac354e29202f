// The import session against the test PostgreSQL server and real files: the
// connection list opened the wizard's way, the connection test, the
// preparation for both dialects and its refusals, runs in every mode with
// their statements, a stop part-way, going on after a stop or a failure, and
// the state a run leaves behind.
#include "transfer/import_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbf/dbf_table.h"
#include "sql/families/family_registry.h"
#include "support/dbf_builder.h"
#include "support/pg_rows.h"
#include "support/servers_file.h"
#include "support/temp_folder.h"
#include "transfer/window_text.h"

namespace varkelo {
namespace {

using test::ProfileLine;
using test::QueryRows;
using test::ServersFile;
using test::TDbfBuilder;
using test::TRow;
using test::TTempFolder;

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  ADD_FAILURE() << "nothing was raised";
  return {};
}

class ImportSession : public ::testing::Test {
 protected:
  // clienti.dbf with a character field NOME and an integer field QTA.
  std::string WriteSource(const std::vector<std::vector<std::string>>& records) {
    TDbfBuilder builder(0x03);
    builder.Field("NOME", 'C', 10).Field("QTA", 'N', 6);
    for (const auto& record : records) builder.Record(record);
    return builder.WriteTo(FFolder.Path() / "clienti.dbf");
  }

  void OpenProfiles(const test::TPgServer& server, const std::string& kind = "postgresql") {
    FSession.OpenProfiles(FFolder.Write(
        "servers.csv", ServersFile({ProfileLine("Prova", server, server.Password, kind),
                                    ProfileLine("Seconda", server, "x", "mssql")})));
  }

  TImportRunEvents Recording() {
    TImportRunEvents events;
    events.OnProgress = [this](std::int64_t done, std::int64_t total) {
      FProgress.push_back(test::Italian(ProgressText(done, total)));
    };
    events.OnStatement = [this](TStatementKind, const std::string& text) {
      FStatements.push_back(text);
    };
    return events;
  }

  TTempFolder FFolder;
  TImportSession FSession;
  std::vector<std::string> FProgress;
  std::vector<std::string> FStatements;
};

const std::vector<std::vector<std::string>> kFour = {
    {"Anna", "1"}, {"Bruno", "2"}, {"Carla", "3"}, {"Dario", "4"}};

TEST_F(ImportSession, ConnectionListIsOpenedTheWizardsWay) {
  // A missing list is created empty and has no columns, so nothing can be applied.
  const std::string missing = FFolder.File("servers.csv");
  FSession.OpenProfiles(missing);
  EXPECT_TRUE(std::filesystem::exists(missing));
  EXPECT_EQ(FSession.Profiles().Count(), 0);
  EXPECT_EQ(FSession.Profiles().Table().FindField("host"), nullptr);
  EXPECT_THROW(FSession.ApplyCurrentProfile(), EDatabaseError);
  EXPECT_NE(MessageOf([&] {
              FSession.ChooseProfile(std::nullopt);
            }).find(missing + ": Nessuna connessione a database."),
            std::string::npos);

  // The store's add gives a new list the wizard's columns and its port default.
  FSession.Profiles().Add({{"descr", "Uno"}, {"HOST", "h1"}});
  FSession.Profiles().Add({{"descr", "Due"}, {"dbtype", "mssql"}, {"port", "1433"}});
  FSession.Profiles().Set(1, {{"database", "vendite"}});
  FSession.Profiles().ChooseByDescription("Due");
  FSession.ApplyCurrentProfile();
  EXPECT_EQ(FSession.Connection().Protocol(), "mssql");
  EXPECT_EQ(FSession.Connection().Port(), 1433);
  FSession.Profiles().Delete(2);
  FSession.Close();
  EXPECT_EQ(TTempFolder::Read(missing), ServersFile({"Uno,h1,0,,,vendite"}));

  // Reopened, the first profile is applied at once; a refused number changes nothing.
  FSession.OpenProfiles(missing);
  EXPECT_EQ(FSession.Connection().HostName(), "h1");
  EXPECT_EQ(FSession.Connection().Database(), "vendite");
  EXPECT_EQ(MessageOf([&] { FSession.Profiles().Delete(2); }),
            missing + ": non c'è il profilo 2 (l'elenco ne ha 1)");
  EXPECT_EQ(MessageOf([&] { FSession.Profiles().ChooseByDescription("Tre"); }),
            missing + ": nessun profilo con descrizione \"Tre\"");
}

TEST_F(ImportSession, ConnectionTestReportsWithTheWizardsTexts) {
  VARKELO_REQUIRE_PG(server);
  FSession.OpenProfiles(FFolder.Write(
      "servers.csv", ServersFile({ProfileLine("Prova", server, server.Password),
                                  ProfileLine("Sbagliata", server, "pw-sbagliata-42")})));
  const TConnectionTestResult good = FSession.TestConnection();
  EXPECT_TRUE(good.Succeeded);
  EXPECT_EQ(test::Italian(good.Caption), "Test");
  EXPECT_EQ(test::Italian(good.Text), "Connessione riuscita ");
  EXPECT_TRUE(FSession.Connection().Connected());

  // A move applies the profile, which closes the connection.
  FSession.Profiles().Choose(2);
  FSession.ApplyCurrentProfile();
  EXPECT_FALSE(FSession.Connection().Connected());
  const TConnectionTestResult bad = FSession.TestConnection();
  EXPECT_FALSE(bad.Succeeded);
  EXPECT_EQ(test::Italian(bad.Caption), "Error");
  const std::string badText = test::Italian(bad.Text);
  EXPECT_EQ(badText.rfind("A database error has occurred. Technical error message: ", 0), 0u);
  EXPECT_NE(badText.find("password authentication failed"), std::string::npos) << badText;
  EXPECT_EQ(badText.find("pw-sbagliata-42"), std::string::npos);
  EXPECT_FALSE(FSession.Connection().Connected());
}

TEST_F(ImportSession, PreparationBuildsScriptAndSummaryForBothDialects) {
  VARKELO_REQUIRE_PG(server);
  const std::string path = WriteSource(kFour);
  EXPECT_EQ(FSession.OpenSource(path, saShared), 4);
  EXPECT_EQ(FSession.SourcePath(), path);
  const std::vector<std::string> summary = {
      "Connessione al server 'Prova'", "Apertura del database '" + server.Database + "'",
      "Creazione della tabella di destinazione 'l''elenco' nel caso non esista già",
      "Copia records dal file '" + path + "' alla tabella 'l''elenco'"};

  OpenProfiles(server);
  const TImportPreparation pg = FSession.PrepareImport({"l'elenco", true, false});
  const std::vector<std::string> pgScript = {"-- POSTGRESQL",
                                             "CREATE TABLE l'elenco (",
                                             "idkey serial primary key,",
                                             "NOME varchar(10),",
                                             "QTA int",
                                             ")"};
  EXPECT_EQ(pg.Script, pgScript);
  EXPECT_EQ(test::Italian(pg.Summary), summary);
  EXPECT_EQ(FSession.StatementText(),
            "-- POSTGRESQL\r\nCREATE TABLE l'elenco (\r\nidkey serial primary key,\r\n"
            "NOME varchar(10),\r\nQTA int\r\n)");
  EXPECT_TRUE(FSession.CanRun());

  OpenProfiles(server, "mssql");
  const TImportPreparation ms = FSession.PrepareImport({"l'elenco", true, false});
  ASSERT_TRUE(ms.Script);
  ASSERT_EQ(ms.Script->size(), 7u);
  EXPECT_EQ((*ms.Script)[0], "-- MSSQL");
  EXPECT_EQ((*ms.Script)[2], "idkey int IDENTITY(1,1),");
  EXPECT_EQ((*ms.Script)[3], "NOME varchar(10),");
  EXPECT_EQ((*ms.Script)[5], "PRIMARY KEY (idkey)");
  EXPECT_EQ(test::Italian(ms.Summary), summary);

  // Neither box ticked: three lines; both: five.
  EXPECT_EQ(FSession.PrepareImport({"t", false, false}).Summary.size(), 3u);
  EXPECT_EQ(FSession.PrepareImport({"t", true, true}).Summary.size(), 5u);
}

TEST_F(ImportSession, RefusedPreparationEmptiesTheStatementText) {
  VARKELO_REQUIRE_PG(server);
  OpenProfiles(server);
  EXPECT_EQ(MessageOf([&] { FSession.PrepareImport({"t"}); }),
            "Non hai specificato nessun file da importare.");
  FSession.OpenSource(WriteSource(kFour), saReadOnly);
  FSession.PrepareImport({"t"});
  ASSERT_FALSE(FSession.StatementText().empty());
  EXPECT_THROW(FSession.PrepareImport({""}), EPreparationError);
  EXPECT_EQ(FSession.StatementText(), "");
  EXPECT_FALSE(FSession.CanRun());

  FSession.PrepareImport({"t"});
  ASSERT_TRUE(FSession.CanRun());
  TDbfBuilder builder(0x03);
  // 0xD2 is no character of code page 1253: the name has no UTF-8 form.
  builder.LanguageId(0xCB).Field("BAD\xD2NAME", 'C', 4).Record({"x"});
  FSession.OpenSource(builder.WriteTo(FFolder.Path() / "bad.dbf"), saReadOnly);
  const std::string message = MessageOf([&] { FSession.PrepareImport({"t"}); });
  EXPECT_NE(message.find("BAD\\xD2NAME"), std::string::npos) << message;
  EXPECT_EQ(FSession.StatementText(), "");
  EXPECT_FALSE(FSession.CanRun());
}

// One text for a protocol name that no family has, wherever it is met.
TEST_F(ImportSession, UnknownServerKindHasOneMessage) {
  VARKELO_REQUIRE_PG(server);
  OpenProfiles(server, "PostgreSQL");
  FSession.OpenSource(WriteSource(kFour), saReadOnly);
  const std::string expected = UnknownServerKindMessage("PostgreSQL");
  EXPECT_EQ(expected,
            "Tipo di server sconosciuto: \"PostgreSQL\" (ammessi: mariadb, mssql, mysql, "
            "postgresql, postgresql-7, postgresql-8, sqlite).");
  // The preparation builds no script but the summary, as the wizard does.
  const TImportPreparation preparation = FSession.PrepareImport({"t"});
  EXPECT_FALSE(preparation.Script);
  EXPECT_EQ(preparation.Summary.size(), 4u);
  EXPECT_EQ(MessageOf([&] { FSession.CheckRun(); }), expected);
  EXPECT_EQ(MessageOf([&] { FSession.Run(); }), expected);
  EXPECT_EQ(MessageOf([&] { FSession.Connection().Connect(); }), expected);
  EXPECT_EQ(test::Italian(FSession.TestConnection().Text),
            "A database error has occurred. Technical error message: " + expected);
}

TEST_F(ImportSession, ExactRunAndTheStateItLeaves) {
  VARKELO_REQUIRE_PG(server);
  test::ExecuteOn(server, "drop table if exists session_run");
  OpenProfiles(server);
  EXPECT_FALSE(FSession.SourceChosen());
  FSession.OpenSource(WriteSource(kFour), saShared);
  EXPECT_TRUE(FSession.SourceChosen());
  FSession.PrepareImport({"session_run", true, true, cmExact});
  const TRunOutcome& outcome = FSession.Run(Recording());
  EXPECT_EQ(outcome.State, rsCompleted);
  EXPECT_EQ(outcome.Result.Records, 4);
  EXPECT_TRUE(outcome.Result.TableCreated);
  EXPECT_EQ(outcome.Done, 4);
  EXPECT_EQ(outcome.Total, 4);
  // Script, delete, then one statement per record, each told before it is sent.
  ASSERT_EQ(FStatements.size(), 6u);
  EXPECT_EQ(FStatements[1], "delete from session_run");
  EXPECT_EQ(FProgress, (std::vector<std::string>{"Importati 1 su 4", "Importati 2 su 4",
                                                 "Importati 3 su 4", "Importati 4 su 4"}));
  EXPECT_EQ(
      QueryRows(server, "select idkey, nome, qta from session_run order by idkey"),
      (std::vector<TRow>{
          {"1", "Anna", "1"}, {"2", "Bruno", "2"}, {"3", "Carla", "3"}, {"4", "Dario", "4"}}));

  // After the run: the last INSERT is the statement text, the source stays
  // open past its end, the connection open, and a new run needs a new
  // preparation.
  EXPECT_EQ(FSession.StatementText(), FStatements.back());
  EXPECT_EQ(FSession.StatementText(),
            "insert into session_run ( \r\nNOME,\r\nQTA\r\n)\r\nvalues ( \r\n'Dario',\r\n'4'\r\n)");
  EXPECT_TRUE(FSession.Source().Active());
  EXPECT_TRUE(FSession.Source().Eof());
  EXPECT_TRUE(FSession.Connection().Connected());
  EXPECT_FALSE(FSession.CanRun());
  EXPECT_FALSE(FSession.SourceChosen());
  FStatements.clear();
  EXPECT_THROW(FSession.Run(Recording()), ETransferError);
  EXPECT_TRUE(FStatements.empty());
  EXPECT_EQ(QueryRows(server, "select count(*) from session_run"), (std::vector<TRow>{{"4"}}));

  // The reset closes the source.
  FSession.CloseSource();
  EXPECT_FALSE(FSession.Source().Active());
  EXPECT_EQ(dynamic_cast<TDbfTable&>(FSession.Source()).TableName(), "");
  EXPECT_EQ(FSession.SourcePath(), "");
}

// The run walks the shared table reading ahead; afterwards the table reads
// each record afresh again, so the preview shows what another program wrote.
TEST_F(ImportSession, RunReadsAheadThenTheTableReadsAfreshAgain) {
  VARKELO_REQUIRE_PG(server);
  test::ExecuteOn(server, "drop table if exists session_ahead");
  OpenProfiles(server);
  const std::string path = WriteSource(kFour);
  FSession.OpenSource(path, saShared);
  ASSERT_EQ(FSession.Source().ReadAhead(), 0u);
  FSession.PrepareImport({"session_ahead", true, true, cmExact});
  std::vector<std::size_t> during;
  TImportRunEvents events;
  events.OnProgress = [this, &during](std::int64_t, std::int64_t) {
    during.push_back(FSession.Source().ReadAhead());
  };
  ASSERT_EQ(FSession.Run(events).State, rsCompleted);
  ASSERT_FALSE(during.empty());
  EXPECT_GT(during.front(), 0u);
  EXPECT_EQ(FSession.Source().ReadAhead(), 0u);

  // Another program renames the first record: its name follows the deletion
  // flag at the header's end.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char headerSize[2] = {};
  file.seekg(8);
  file.read(reinterpret_cast<char*>(headerSize), 2);
  file.seekp(headerSize[0] + 256 * headerSize[1] + 1);
  file.write("Zora      ", 10);
  file.close();
  FSession.Source().First();
  EXPECT_EQ(FSession.Source().FieldByName("NOME").AsString(), "Zora");
}

TEST_F(ImportSession, FailedRunKeepsWhatWasCommittedAndCannotBeRepeated) {
  VARKELO_REQUIRE_PG(server);
  // The server refuses the third record's name for its int column.
  test::ExecuteOn(server,
                  "drop table if exists session_fail; create table session_fail (nome "
                  "int, qta int)");
  OpenProfiles(server);
  FSession.OpenSource(WriteSource({{"1", "1"}, {"2", "2"}, {"x", "3"}, {"4", "4"}}), saReadOnly);
  FSession.PrepareImport({"session_fail", false, false, cmExact});
  const std::string message = MessageOf([&] { FSession.Run(Recording()); });
  EXPECT_EQ(FSession.Outcome().State, rsFailed);
  EXPECT_EQ(test::Italian(FSession.Outcome().Error), message);
  EXPECT_EQ(FSession.Outcome().Done, 2);
  EXPECT_EQ(FProgress.back(), "Importati 2 su 4");
  EXPECT_FALSE(FSession.CanRun());
  // Indexes follow a completed run only.
  EXPECT_THROW(FSession.CreateIndexes(), ETransferError);
  EXPECT_NE(message.find("invalid input syntax for type integer"), std::string::npos) << message;
  EXPECT_EQ(QueryRows(server, "select nome from session_fail order by nome"),
            (std::vector<TRow>{{"1"}, {"2"}}));
}

// A stop asked for part-way ends each mode where nothing is half-sent: the
// exact mode after a record, the batch mode after its last whole transaction
// (what it gathered for the next is dropped), the copy mode with nothing.
TEST_F(ImportSession, StopEndsTheRunWhereNothingIsHalfSent) {
  VARKELO_REQUIRE_PG(server);
  OpenProfiles(server);
  const std::string path = WriteSource(kFour);
  const struct {
    TCopyMode Mode;
    // The question that is answered yes; every mode is asked before every record.
    int StopAt;
    std::vector<TRow> Kept;
  } cases[] = {
      {cmExact, 4, {{"3"}}},
      {cmBatch, 2, {{"0"}}},
      {cmBatch, 3, {{"2"}}},
      {cmCopy, 3, {{"0"}}},
  };
  for (const auto& c : cases) {
    test::ExecuteOn(server,
                    "drop table if exists session_stop; create table session_stop (nome "
                    "text, qta int)");
    FSession.OpenSource(path, saReadOnly);
    TRunOptions request{"session_stop", false, false, c.Mode};
    request.BatchSize = 2;
    FSession.PrepareImport(request);
    int asked = 0;
    TImportRunEvents events = Recording();
    events.ShouldStop = [&asked, &c] { return ++asked == c.StopAt; };
    const TRunOutcome& outcome = FSession.Run(events);
    EXPECT_EQ(outcome.State, rsStopped) << c.Mode;
    EXPECT_TRUE(outcome.Result.Stopped);
    EXPECT_EQ(QueryRows(server, "select count(*) from session_stop"), c.Kept) << c.Mode;
    EXPECT_EQ(outcome.Result.Records, std::stoll(*c.Kept[0][0])) << c.Mode;
    EXPECT_FALSE(FSession.CanRun());
  }
}

// The interrupted import goes on with its own options, emptying excepted,
// while its source is the one open; anything that changes the import ends that.
TEST_F(ImportSession, StoppedOrFailedRunIsResumedWithItsOwnOptions) {
  VARKELO_REQUIRE_PG(server);
  test::ExecuteOn(server, "drop table if exists session_resume");
  OpenProfiles(server);
  const std::string path = WriteSource(kFour);
  FSession.OpenSource(path, saReadOnly);
  EXPECT_FALSE(FSession.CanResume());
  EXPECT_THROW(FSession.PrepareResume(), ETransferError);
  TRunOptions request{"session_resume", true, true, cmBatch};
  request.BatchSize = 2;
  FSession.PrepareImport(request);
  int asked = 0;
  TImportRunEvents events;
  // Before record 4: the first two are committed, the third is dropped.
  events.ShouldStop = [&asked] { return ++asked == 4; };
  ASSERT_EQ(FSession.Run(events).State, rsStopped);
  EXPECT_TRUE(FSession.CanResume());

  // A failure of the resumed run leaves it resumable too: the table refuses
  // the third record for now.
  test::ExecuteOn(server, "alter table session_resume add constraint corti check (qta < 3)");
  FSession.PrepareResume();
  EXPECT_THROW(FSession.Run(), ERunInterrupted);
  EXPECT_TRUE(FSession.CanResume());
  test::ExecuteOn(server, "alter table session_resume drop constraint corti");
  const TImportPreparation preparation = FSession.PrepareResume();
  // The emptying is not repeated, whatever was asked the first time.
  EXPECT_EQ(preparation.Summary.size(), 4u);
  const TRunOutcome& outcome = FSession.Run();
  EXPECT_EQ(outcome.State, rsCompleted);
  EXPECT_EQ(outcome.Result.Resumed, 2);
  EXPECT_EQ(
      QueryRows(server, "select idkey, nome, qta from session_resume order by idkey"),
      (std::vector<TRow>{
          {"1", "Anna", "1"}, {"2", "Bruno", "2"}, {"3", "Carla", "3"}, {"4", "Dario", "4"}}));
  EXPECT_FALSE(FSession.CanResume());
  EXPECT_THROW(FSession.PrepareResume(), ETransferError);

  // After another stop, the same source closed and opened again is another
  // import.
  asked = 0;
  FSession.PrepareImport(request);
  ASSERT_EQ(FSession.Run(events).State, rsStopped);
  EXPECT_TRUE(FSession.CanResume());
  FSession.OpenSource(path, saReadOnly);
  EXPECT_FALSE(FSession.CanResume());
}

// A run that ended before the emptying it was asked for: what the table holds
// is not the import's, so going on empties it and copies from the first record.
TEST_F(ImportSession, ResumeBeforeTheEmptyingStartsOver) {
  VARKELO_REQUIRE_PG(server);
  test::ExecuteOn(server, "drop table if exists session_redo");
  OpenProfiles(server);
  FSession.OpenSource(WriteSource(kFour), saReadOnly);
  FSession.PrepareImport({"session_redo", false, true, cmBatch});
  // The table is not there to be emptied.
  EXPECT_THROW(FSession.Run(), ERunInterrupted);
  ASSERT_TRUE(FSession.CanResume());
  test::ExecuteOn(server,
                  "create table session_redo (idkey serial primary key, nome varchar(10), qta int);"
                  "insert into session_redo (nome, qta) values ('Vecchio', 9)");
  const TImportPreparation preparation = FSession.PrepareResume();
  EXPECT_EQ(preparation.Summary.size(), 4u);
  EXPECT_EQ(test::Italian(preparation.Summary[2]).rfind("Svuotamento tabella destinazione", 0), 0u);
  const TRunOutcome& outcome = FSession.Run();
  EXPECT_EQ(outcome.State, rsCompleted);
  EXPECT_TRUE(outcome.Result.TableEmptied);
  EXPECT_EQ(outcome.Result.Resumed, 0);
  EXPECT_EQ(QueryRows(server, "select nome, qta from session_redo order by idkey"),
            (std::vector<TRow>{{"Anna", "1"}, {"Bruno", "2"}, {"Carla", "3"}, {"Dario", "4"}}));
}

}  // namespace
}  // namespace varkelo
