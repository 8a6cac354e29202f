// Migrations of folders of free tables against the test PostgreSQL server,
// each in a database of its own: dBase III and IV and FoxPro tables, memos
// and production indexes (.mdx and .cdx) among them, two at once, every
// value verified through the server's canonical texts; deleted records sent
// on request; tables there already emptied on request; and hostile
// containers beside good ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "migration_fixture.h"
#include "support/cdx_builder.h"
#include "support/container_builder.h"
#include "support/dbf_builder.h"
#include "support/destinations.h"
#include "support/mdx_builder.h"
#include "support/memo_builder.h"
#include "support/pg_rows.h"
#include "support/pg_scratch_database.h"
#include "support/sample_database.h"
#include "support/temp_folder.h"
#include "transfer/migration/migration.h"
#include "transfer/window_text.h"

namespace varkelo {
namespace {

using test::Migrate;
using test::MigrationOptions;
using test::Outcomes;
using test::QueryRows;
using test::TDbfBuilder;
using test::TPgServer;
using test::TRow;
using test::TTempFolder;

// Doubles at the edges of the canonical form's fixed and exponent notations.
const double kDoubles[] = {0.1,
                           123.456,
                           1e-7,
                           9.5e-8,
                           5e-5,
                           1e16,
                           1000000000000000.1,
                           1.2345678901234568e20,
                           -1.2345678901234568e17,
                           9.3e18,
                           1e21,
                           -0.0,
                           0.0,
                           -2.5e-300,
                           std::numeric_limits<double>::quiet_NaN()};

// The doubles of vfp.dbf: all of them, or those a family holds as they are.
void WriteFreeTables(const std::filesystem::path& folder,
                     const std::vector<double>& doubles = {std::begin(kDoubles),
                                                           std::end(kDoubles)}) {
  TDbfBuilder(0x03)
      .LanguageId(0x57)
      .Field("NAME", 'C', 10)
      .Field("QTY", 'N', 5)
      .Field("PRICE", 'N', 9, 3)
      .Field("DAY", 'D', 8)
      .Field("OK", 'L', 1)
      .Field("MID", 'N', 12)
      .Field("BIG", 'N', 22, 2)
      .Record({"caff\xE8", "    7", "   -0.125", "19991231", "T", "-98765432101",
               "1234567890123456789.05"})
      .Record({"gone", "    1", "    1.000", "20000101", "F", "1", "1.00"}, true)
      .Record({"", "", "", "", "?", "", "**********************"})
      .WriteTo(folder / "d3.dbf");

  TDbfBuilder(0x8B)
      .LanguageId(0x57)
      .ProductionIndex(1)
      .Field("CODE", 'C', 6)
      .Field("TEXT", 'M', 10)
      .Record({"A1", "         1"})
      .Record({"B2", "          "})
      .WriteTo(folder / "d4.dbf");
  std::ofstream(folder / "d4.dbt", std::ios::binary)
      << test::TMemoBuilder::Dbase(2, 512)
             .DbaseIv(1, "tab\there, quote ' and \", back\\slash, \b\f\v controls")
             .Bytes();
  test::TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"CODE", "CODE", 0x40})
      .WriteTo((folder / "d4.mdx").string());

  TDbfBuilder(0xF5)
      .LanguageId(0x03)
      .ProductionIndex(1)
      .Field("NAME", 'C', 8)
      .Field("RATE", 'N', 10, 4)
      .Field("NOTE", 'M', 10)
      .Field("PIC", 'G', 10)
      .Record({"x", "    0.0001", "         8", "         9"})
      .Record({"y", "  123.4560", "          ", "          "})
      .WriteTo(folder / "fox.dbf");
  std::ofstream(folder / "fox.fpt", std::ios::binary)
      << test::TMemoBuilder::FoxPro(16, 64)
             .Fox(8, "memo of fox\r\nline two")
             .Fox(9, std::string("\x00\x01\xFF'\\", 5))
             .Bytes();
  test::TCdxBuilder()
      .Tag(test::TCdxTag("NAME", "NAME").AsUnique().WithKeyLength(8))
      .Tag(test::TCdxTag("RATED", "UPPER(NAME)").WithFor("RATE > 1").WithKeyLength(8))
      .WriteTo((folder / "fox.cdx").string());

  TDbfBuilder vfp(0x30);
  vfp.LanguageId(0x03)
      .ProductionIndex(1)
      .Field("COUNT", 'I', 4)
      .Field({"RATE", 'B', 8, 0, 0x02})
      .Field("AMOUNT", 'Y', 8)
      .Field("STAMP", 'T', 8)
      .NullFlagsField();
  int i = 0;
  for (const double value : doubles) {
    vfp.Record({test::Le32(static_cast<std::uint32_t>(i - 3)), test::DoubleLe(value),
                test::Le64(static_cast<std::uint64_t>(i * 12345)),
                test::FoxDateTime(2024, 3, 5, 13, 45, 30, i % 2 == 0 ? 0 : 250),
                test::NullFlags({})});
    ++i;
  }
  vfp.Record({test::Le32(100), test::DoubleLe(0), test::Le64(0), std::string(8, '\0'),
              test::NullFlags({0})});
  vfp.WriteTo(folder / "vfp.dbf");
  test::TCdxBuilder()
      .Tag(test::TCdxTag("BYCOUNT", "BINTOC(COUNT)").AsCandidate().WithKeyLength(4))
      .WriteTo((folder / "vfp.cdx").string());
}

std::vector<TRow> PrimaryKeys(const TPgServer& server) {
  return QueryRows(server,
                   "select conrelid::regclass::text, pg_get_constraintdef(oid) from pg_constraint "
                   "where contype = 'p' and connamespace = 'public'::regnamespace and conrelid <> "
                   "'varkelo_migration'::regclass order by 1");
}

TEST(MigrationOfAFolder, FreeTablesOfEveryFamilyArriveTwoAtATimeAndVerified) {
  VARKELO_REQUIRE_PG(testServer);
  const test::TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TTempFolder folder;
  WriteFreeTables(folder.Path());
  const TMigrationReport report = Migrate(server, MigrationOptions({folder.Path().string()}));

  EXPECT_TRUE(report.AllMatched()) << Outcomes(report);
  std::vector<std::int64_t> rows;
  for (const TTableReport& table : report.Tables) rows.push_back(table.Rows);
  EXPECT_EQ(rows, (std::vector<std::int64_t>{2, 2, 2, 16}));
  EXPECT_EQ(
      QueryRows(server, "select name, price, ok, mid, big from d3 order by idkey"),
      (std::vector<TRow>{{"caff\xC3\xA8", "-0.125", "t", "-98765432101", "1234567890123456789.05"},
                         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}));
  EXPECT_EQ(QueryRows(server, "select text from d4 order by idkey"),
            (std::vector<TRow>{{"tab\there, quote ' and \", back\\slash, \b\f\v controls"},
                               {std::nullopt}}));
  EXPECT_EQ(
      QueryRows(server, "select note, encode(pic, 'hex') from fox order by idkey"),
      (std::vector<TRow>{{"memo of fox\r\nline two", "0001ff275c"}, {std::nullopt, std::nullopt}}));
  EXPECT_EQ(QueryRows(server, "select count(*) from vfp where rate is null"),
            (std::vector<TRow>{{"1"}}));
  // Keys from the .mdx's unique tag, the .cdx's unique tag and its candidate
  // tag; the key column where there is none.
  EXPECT_EQ(PrimaryKeys(server), (std::vector<TRow>{{"d3", "PRIMARY KEY (idkey)"},
                                                    {"d4", "PRIMARY KEY (code)"},
                                                    {"fox", "PRIMARY KEY (name)"},
                                                    {"vfp", "PRIMARY KEY (count)"}}));
  EXPECT_EQ(QueryRows(server, "select indexdef from pg_indexes where indexname = 'fox_rated'"),
            (std::vector<TRow>{{"CREATE INDEX fox_rated ON public.fox USING btree "
                                "(upper((name)::text)) WHERE (rate > (1)::numeric)"}}));
}

// The other families take the same tables, typed, and plain with the
// deleted records and their flag, every value verified. Typed, their doubles
// leave out what the family cannot hold: MariaDB refuses NaN, SQLite keeps
// it as NULL, and both keep -0 as 0 (the verification tells those apart).
class MigrationOfAFolderInto
    : public ::testing::TestWithParam<std::tuple<std::string_view, TColumnTyping>> {};

TEST_P(MigrationOfAFolderInto, EveryValueOfEveryTableIsVerified) {
  const auto [kind, typing] = GetParam();
  TTempFolder folder;
  VARKELO_REQUIRE_DESTINATION(server, kind, folder);
  const test::TScratchDestination scratch(server);
  std::vector<double> doubles;
  for (const double value : kDoubles)
    if (typing == ctPlain || (!std::isnan(value) && (!std::signbit(value) || value != 0)))
      doubles.push_back(value);
  std::filesystem::create_directories(folder.Path() / "tables");
  WriteFreeTables(folder.Path() / "tables", doubles);
  TRunOptions options = MigrationOptions({(folder.Path() / "tables").string()});
  options.Columns = typing;
  options.IncludeDeleted = typing == ctPlain;
  const TMigrationReport report = Migrate(scratch.Destination(), options);

  EXPECT_TRUE(report.AllMatched()) << Outcomes(report);
  std::vector<std::int64_t> rows;
  for (const TTableReport& table : report.Tables) rows.push_back(table.Rows);
  EXPECT_EQ(rows, (std::vector<std::int64_t>{typing == ctPlain ? 3 : 2, 2, 2,
                                             static_cast<std::int64_t>(doubles.size()) + 1}));
}

INSTANTIATE_TEST_SUITE_P(OtherFamilies, MigrationOfAFolderInto,
                         ::testing::Combine(::testing::Values("mariadb", "sqlite"),
                                            ::testing::Values(ctTyped, ctPlain)),
                         [](const auto& family) {
                           return std::string(std::get<0>(family.param)) +
                                  (std::get<1>(family.param) == ctTyped ? "_typed" : "_plain");
                         });

TEST(MigrationOfAFolder, DeletedRecordsGoOnRequestWithTheirFlag) {
  VARKELO_REQUIRE_PG(testServer);
  const test::TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TTempFolder folder;
  WriteFreeTables(folder.Path());
  TRunOptions options = MigrationOptions({folder.File("d3.dbf")});
  options.IncludeDeleted = true;
  const TMigrationReport report = Migrate(server, options);
  EXPECT_TRUE(report.AllMatched()) << Outcomes(report);
  EXPECT_EQ(report.Tables.at(0).Records, 3);
  EXPECT_EQ(QueryRows(server, "select name, deleted from d3 order by idkey"),
            (std::vector<TRow>{{"caff\xC3\xA8", "f"}, {"gone", "t"}, {std::nullopt, "f"}}));
}

TEST(MigrationOfAFolder, TablesThereAlreadyAreEmptiedOrLeftAsTheyAreOnRequest) {
  VARKELO_REQUIRE_PG(testServer);
  const test::TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TTempFolder folder;
  TRunOptions options = MigrationOptions({test::WriteSampleDatabase(folder.Path())});
  ASSERT_TRUE(Migrate(server, options).AllMatched());
  options.Empty = true;
  const TMigrationReport again = Migrate(server, options);
  EXPECT_TRUE(again.AllMatched()) << Outcomes(again);
  EXPECT_EQ(QueryRows(server, "select count(*) from customers"), (std::vector<TRow>{{"3"}}));
  EXPECT_TRUE(again.Relations.at(0).Created);
  // Resumed when everything is in: nothing is loaded or made again.
  options.Empty = false;
  options.Resume = true;
  const TMigrationReport resumed = Migrate(server, options);
  EXPECT_TRUE(resumed.AllMatched()) << Outcomes(resumed);
  for (const TTableReport& table : resumed.Tables) EXPECT_EQ(table.Outcome, toVerifiedBefore);
  EXPECT_TRUE(resumed.Relations.at(0).Existed);
  EXPECT_EQ(QueryRows(server,
                      "select count(*) from pg_constraint where conrelid = "
                      "'orders'::regclass"),
            (std::vector<TRow>{{"2"}}));
}

TEST(MigrationOfAFolder, HostileContainerTablesAreReportedAndTheOthersArrive) {
  VARKELO_REQUIRE_PG(testServer);
  const test::TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TTempFolder outer;
  TDbfBuilder(0x03).Field("CODE", 'C', 4).Record({"s"}).WriteTo(outer.Path() / "secret.dbf");
  const std::filesystem::path db = outer.Path() / "db";
  std::filesystem::create_directories(db);
  test::WriteSampleTables(db);
  test::TContainerBuilder dbc = test::SampleContainer();
  dbc.Field(dbc.Table("up", "..\\secret.dbf"), "code");
  dbc.Field(dbc.Table("absolute", (outer.Path() / "secret.dbf").string()), "code");
  const TMigrationReport report = Migrate(server, MigrationOptions({dbc.WriteTo(db, "app")}));

  EXPECT_FALSE(report.AllMatched());
  for (const char* name : {"up", "absolute"}) {
    const TTableReport& table = test::TableReport(report, name);
    EXPECT_EQ(table.Outcome, toRefused);
    ASSERT_EQ(table.Errors.size(), 1u);
    EXPECT_NE(test::Italian(table.Errors[0]).find("leads outside the container's folder"),
              std::string::npos);
  }
  EXPECT_EQ(std::count_if(report.Tables.begin(), report.Tables.end(),
                          [](const TTableReport& t) { return t.Outcome == toMatched; }),
            3);
  EXPECT_EQ(QueryRows(server,
                      "select count(*) from pg_tables where tablename in "
                      "('up', 'absolute', 'secret')"),
            (std::vector<TRow>{{"0"}}));
}

}  // namespace
}  // namespace varkelo
