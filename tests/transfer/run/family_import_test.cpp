// Whole runs from a .dbf file into each server family, as one table of
// families: typed values arrive exactly in every mode, a stopped run goes on
// with --resume, a value the family cannot hold stops the run and keeps only
// the committed records; a MariaDB server that refuses the bulk load takes
// INSERTs in its place.
#include <gtest/gtest.h>

#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/destinations.h"
#include "support/memo_builder.h"
#include "transfer/run/copy_run.h"

namespace varkelo {
namespace {

using test::DestinationRows;
using test::TDbfBuilder;
using test::TDestination;
using test::TDestinationRow;
using test::TMemoBuilder;
using test::TTempFolder;

class FamilyImport : public ::testing::TestWithParam<std::string_view> {
 protected:
  void OpenTable(const std::string& path) {
    FTable.Close();
    FTable.SetTableName(path);
    FTable.SetReadOnly(true);
    FTable.SetFormatSettings(TFormatSettings::Italian());
    FTable.Open();
  }

  // A table of every value kind with a memo, in code page 1252.
  void OpenEveryKind() {
    TDbfBuilder builder(0x8B);
    builder.LanguageId(0x57)
        .Field("NOME", 'C', 16)
        .Field("IMPORTO", 'N', 23, 2)
        .Field("QTA", 'N', 5)
        .Field("PESO", 'F', 12, 3)
        .Field("NATO", 'D', 8)
        .Field("ATTIVO", 'L', 1)
        .Field("NOTE", 'M', 10)
        .Record({"Anna", "12345678901234567890.12", "42", "1.5", "20240305", "T", "         1"})
        .Record({"O'Brien", "", "", "", "", "F", ""})
        .Record({"C:\\dati\\caff\xE8", "-0.50", "-7", "-0.001", "19991231", "", "         2"});
    TMemoBuilder memo = TMemoBuilder::Dbase(3, 512);
    memo.DbaseIv(1, "riga 1\r\nriga\t2 \\ fine").DbaseIv(2, "caff\xE8 l'ultimo ''");
    FFolder.Write("tutto.dbt", memo.Bytes());
    OpenTable(builder.WriteTo(FFolder.File("tutto.dbf")));
  }

  TCopyRunResult Run(const TDestination& destination, const TRunOptions& options,
                     const TCopyRunEvents& events = {}) {
    TSqlConnection connection;
    test::UseDestination(connection, destination);
    TCopyRunResult result;
    RunCopy(FTable, FTable.CodePage(), connection, options, events, result);
    return result;
  }

  TCopyRunResult FailedRun(const TDestination& destination, const TRunOptions& options) {
    TSqlConnection connection;
    test::UseDestination(connection, destination);
    TCopyRunResult result;
    try {
      RunCopy(FTable, FTable.CodePage(), connection, options, {}, result);
      ADD_FAILURE() << "the run went through";
    } catch (const EDatabaseError&) {
    }
    return result;
  }

  void DropTable(const TDestination& destination, const std::string& table) {
    test::DestinationExecute(destination, "drop table if exists " + table);
  }

  TTempFolder FFolder;
  TDbfTable FTable;
};

TEST_P(FamilyImport, TypedValuesArriveExactlyInEveryMode) {
  VARKELO_REQUIRE_DESTINATION(destination, GetParam(), FFolder);
  OpenEveryKind();
  // A boolean reads back as the family's own spelling.
  const bool letters = destination.Kind == "postgresql";
  const std::string yes = letters ? "t" : "1";
  const std::string no = letters ? "f" : "0";
  const std::vector<TDestinationRow> expected = {
      {"1", "Anna", "12345678901234567890.12", "42", "1.5", "2024-03-05", yes,
       "riga 1\r\nriga\t2 \\ fine"},
      {"2", "O'Brien", std::nullopt, std::nullopt, std::nullopt, std::nullopt, no, std::nullopt},
      {"3", "C:\\dati\\caff\xC3\xA8", "-0.50", "-7", "-0.001", "1999-12-31", std::nullopt,
       "caff\xC3\xA8 l'ultimo ''"},
  };
  for (const TCopyMode mode : {cmExact, cmBatch, cmCopy}) {
    DropTable(destination, "fam_typed");
    TRunOptions options{"fam_typed", true, false, mode};
    options.Columns = ctTyped;
    const TCopyRunResult result = Run(destination, options);
    EXPECT_TRUE(result.TableCreated);
    EXPECT_EQ(result.Records, 3) << mode;
    // A server refusing the bulk load says so where a mode would use it.
    EXPECT_EQ(result.Notices.size(), GetParam() == "mariadb_no_local" && mode != cmExact ? 1u : 0u)
        << mode;
    // The float through the family's own text of a double.
    const std::string peso = destination.Kind == "postgresql" ? "peso::text" : "peso";
    EXPECT_EQ(
        DestinationRows(destination, "select idkey, nome, importo, qta, " + peso +
                                         ", nato, attivo, note from fam_typed order by idkey"),
        expected)
        << mode;
  }
}

TEST_P(FamilyImport, AStoppedRunGoesOnWithResume) {
  VARKELO_REQUIRE_DESTINATION(destination, GetParam(), FFolder);
  OpenEveryKind();
  for (const TCopyMode mode : {cmExact, cmBatch}) {
    DropTable(destination, "fam_resume");
    TRunOptions options{"fam_resume", true, false, mode};
    options.Columns = ctTyped;
    options.BatchSize = 1;
    int checks = 0;
    TCopyRunEvents events;
    events.ShouldStop = [&checks] { return ++checks > 2; };
    const TCopyRunResult stopped = Run(destination, options, events);
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopped.Records, 2) << mode;
    options.Resume = true;
    const TCopyRunResult resumed = Run(destination, options);
    EXPECT_EQ(resumed.Resumed, 2) << mode;
    EXPECT_EQ(resumed.Records, 1) << mode;
    EXPECT_EQ(DestinationRows(destination, "select idkey, nome from fam_resume order by idkey"),
              (std::vector<TDestinationRow>{
                  {"1", "Anna"}, {"2", "O'Brien"}, {"3", "C:\\dati\\caff\xC3\xA8"}}))
        << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyImport,
                         ::testing::Values("postgresql", "mariadb", "sqlite", "mariadb_no_local"),
                         [](const auto& family) { return std::string(family.param); });

// The families whose columns refuse a text longer than they were created for.
class FamilyRefusal : public FamilyImport {};

TEST_P(FamilyRefusal, AValueTooLongStopsTheRunKeepingOnlyWhatWasCommitted) {
  VARKELO_REQUIRE_DESTINATION(destination, GetParam(), FFolder);
  TDbfBuilder narrow(0x03);
  narrow.LanguageId(0x57).Field("NOME", 'C', 3);
  OpenTable(narrow.WriteTo(FFolder.File("stretto.dbf")));
  TDbfBuilder wide(0x03);
  wide.LanguageId(0x57)
      .Field("NOME", 'C', 10)
      .Record({"uno"})
      .Record({"due"})
      .Record({"troppo"})
      .Record({"tre"});
  const std::string widePath = wide.WriteTo(FFolder.File("largo.dbf"));
  for (const TCopyMode mode : {cmExact, cmBatch, cmCopy}) {
    DropTable(destination, "fam_narrow");
    OpenTable(FFolder.File("stretto.dbf"));
    Run(destination, {"fam_narrow", true, false, cmExact});
    OpenTable(widePath);
    const TCopyRunResult result = FailedRun(destination, {"fam_narrow", false, false, mode});
    // The copy mode keeps nothing; the others every record before the failing one.
    const std::vector<TDestinationRow> kept = mode == cmCopy
                                                  ? std::vector<TDestinationRow>{}
                                                  : std::vector<TDestinationRow>{{"uno"}, {"due"}};
    EXPECT_EQ(DestinationRows(destination, "select nome from fam_narrow order by idkey"), kept)
        << mode;
    if (mode != cmCopy) {
      EXPECT_EQ(result.EndRecord, 3) << mode;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyRefusal,
                         ::testing::Values("postgresql", "mariadb", "mariadb_no_local"),
                         [](const auto& family) { return std::string(family.param); });

}  // namespace
}  // namespace varkelo
