// Whole runs from real .dbf files (with a memo file) into the test PostgreSQL
// server: every kind the wizard meets arrives as its text form, converted from
// the table's code page; deleted records are skipped but counted.
#include <gtest/gtest.h>

#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/memo_builder.h"
#include "support/pg_rows.h"
#include "support/temp_folder.h"
#include "transfer/run/copy_run.h"
#include "transfer/values/transfer_error.h"
#include "transfer/window_text.h"

namespace varkelo {
namespace {

using test::QueryRows;
using test::TDbfBuilder;
using test::TMemoBuilder;
using test::TRow;
using test::TTempFolder;

class DbfImport : public ::testing::Test {
 protected:
  void OpenTable(const std::string& path) {
    FTable.Close();
    FTable.SetTableName(path);
    FTable.SetReadOnly(true);
    FTable.SetFormatSettings(TFormatSettings::Italian());
    FTable.Open();
  }

  TCopyRunResult Run(const test::TPgServer& server, const TRunOptions& options) {
    TSqlConnection connection;
    test::UseServer(connection, server);
    TCopyRunEvents events;
    events.OnProgress = [this](std::int64_t done, std::int64_t total) {
      FLastProgress = test::Italian(ProgressText(done, total));
    };
    return RunCopy(FTable, FTable.CodePage(), connection, options, events);
  }

  TTempFolder FFolder;
  TDbfTable FTable;
  std::string FLastProgress;
};

TEST_F(DbfImport, EveryKindArrivesAsItsTextForm) {
  VARKELO_REQUIRE_PG(server);
  TDbfBuilder builder(0x8B);
  builder
      .LanguageId(0x57)  // code page 1252
      .Field("NOME", 'C', 20)
      .Field("QTA", 'N', 6)
      .Field("PICCOLO", 'N', 3)
      .Field("GRANDE", 'N', 12)
      .Field("PREZZO", 'N', 10, 2)
      .Field("NATO", 'D', 8)
      .Field("ATTIVO", 'L', 1)
      .Field("NOTE", 'M', 10)
      .Record({"Anna", "12", "5", "123456789012", "3.50", "20240305", "T", "         1"})
      .Record({"O'Brien", "", "", "", "-1.25", "", "F", "         2"})
      .Record({"C:\\dati\\caff\xE8", "-7", "-99", "-1", "", "19991231", "", ""});
  TMemoBuilder memo = TMemoBuilder::Dbase(3, 512);
  memo.DbaseIv(1, "riga 1\r\nriga 2 \\ fine").DbaseIv(2, "caff\xE8 l'ultimo ''");
  FFolder.Write("tutto.dbt", memo.Bytes());
  OpenTable(builder.WriteTo(FFolder.File("tutto.dbf")));

  const std::vector<TRow> expected = {
      {"Anna", "12", "5", "123456789012", "3,5", "05/03/2024", "True", "riga 1\r\nriga 2 \\ fine"},
      {"O'Brien", "0", "", "", "-1,25", "", "False", "caff\xC3\xA8 l'ultimo ''"},
      {"C:\\dati\\caff\xC3\xA8", "-7", "-99", "-1", "", "31/12/1999", "", ""},
  };
  for (const TCopyMode mode : {cmExact, cmBatch, cmCopy}) {
    test::ExecuteOn(server, "drop table if exists dbf_all");
    const auto result = Run(server, {"dbf_all", true, true, mode});
    EXPECT_TRUE(result.TableCreated);
    EXPECT_EQ(result.Records, 3);
    EXPECT_EQ(QueryRows(server,
                        "select nome, qta::text, piccolo, grande, prezzo, nato, attivo, note "
                        "from dbf_all order by idkey"),
              expected)
        << mode;
  }
  // Character fields keep their length, ftInteger is a number column.
  EXPECT_EQ(QueryRows(server,
                      "select data_type, character_maximum_length from information_schema.columns "
                      "where table_name = 'dbf_all' and column_name in ('nome', 'qta') "
                      "order by column_name"),
            (std::vector<TRow>{{"character varying", "20"}, {"integer", std::nullopt}}));
}

TEST_F(DbfImport, DeletedRecordsAreSkippedButCounted) {
  VARKELO_REQUIRE_PG(server);
  TDbfBuilder builder(0x03);
  builder
      .LanguageId(0x02)  // code page 850
      .Field("NOME", 'C', 8)
      .Record({"caf\x82"})
      .Record({"via"}, true)
      .Record({"ultimo"});
  OpenTable(builder.WriteTo(FFolder.File("cancellati.dbf")));
  test::ExecuteOn(server, "drop table if exists dbf_deleted");
  EXPECT_EQ(Run(server, {"dbf_deleted", true, false, cmExact}).Records, 2);
  EXPECT_EQ(FLastProgress, "Importati 2 su 3");
  EXPECT_EQ(QueryRows(server, "select nome from dbf_deleted order by idkey"),
            (std::vector<TRow>{{"caf\xC3\xA9"}, {"ultimo"}}));
}

TEST_F(DbfImport, ZeroByteInAMemoStopsTheRunNamingRecordAndField) {
  VARKELO_REQUIRE_PG(server);
  TDbfBuilder builder(0x8B);
  builder.LanguageId(0x57)
      .Field("NOME", 'C', 4)
      .Field("NOTE", 'M', 10)
      .Record({"uno", "         1"})
      .Record({"due", "         2"});
  TMemoBuilder memo = TMemoBuilder::Dbase(3, 512);
  memo.DbaseIv(1, "ok").DbaseIv(2, std::string("a\0b", 3));
  FFolder.Write("zero.dbt", memo.Bytes());
  OpenTable(builder.WriteTo(FFolder.File("zero.dbf")));
  for (const TCopyMode mode : {cmExact, cmBatch}) {
    test::ExecuteOn(server, "drop table if exists dbf_zero");
    try {
      Run(server, {"dbf_zero", true, false, mode});
      ADD_FAILURE() << "the run went through";
    } catch (const ETransferError& error) {
      EXPECT_EQ(error.Message(),
                "Record 2, campo NOTE: il valore contiene un byte zero, che troncherebbe "
                "l'istruzione.");
    }
    EXPECT_EQ(QueryRows(server, "select nome, note from dbf_zero"),
              (std::vector<TRow>{{"uno", "ok"}}));
  }
}

}  // namespace
}  // namespace varkelo
