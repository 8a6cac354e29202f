// Tables of other programs copied value for value: binary fields arrive as
// their bytes, a typed destination takes every field kind in its own type
// with absent values as NULL, names servers reserve are quoted, and a table
// of no fields copies its rows. Each through `varkelo-cli` against the test
// PostgreSQL server, in the three modes.
#include <gtest/gtest.h>

#include <fstream>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/memo_builder.h"
#include "support/pg_rows.h"
#include "support/pg_server.h"
#include "support/servers_file.h"

namespace varkelo {
namespace {

using test::QueryRows;
using test::RunVarkeloCli;
using test::TCliRun;
using test::TDbfBuilder;
using test::TMemoBuilder;
using test::TPgServer;
using test::TRow;
using test::TTempFolder;

constexpr const char* kModes[] = {"exact", "batch", "copy"};

class FidelityImport : public ::testing::Test {
 protected:
  void UseServer(const TPgServer& server) {
    FServers = FFolder.Write(
        "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
  }
  TCliRun Import(const std::string& table, const std::string& destination, const char* mode,
                 bool typed = false) {
    std::vector<std::string> arguments = {"import",  table,       "--servers", FServers,
                                          "--table", destination, "--mode",    mode};
    if (typed) arguments.emplace_back("--typed");
    return RunVarkeloCli(FFolder, arguments);
  }

  TTempFolder FFolder;
  std::string FServers;
};

// OLE bytes with a zero, 0xFF, the memo terminator, a backslash, a quote and a line break.
const std::string kOle("\x00\xFF\x1A\x1A\x5C\x27\x0D\x0A\x80\x01\x02OLE", 14);
constexpr const char* kOleHex =
    "00ff1a1a5c270d0a800102"
    "4f4c45";

TEST_F(FidelityImport, OleFieldBytesArriveWhole) {
  VARKELO_REQUIRE_PG(server);
  UseServer(server);
  TDbfBuilder builder(0x8B);
  builder.LanguageId(0x57).Field("NAME", 'C', 4).Field("PIC", 'G', 10);
  builder.Record({"a", "         1"}).Record({"b", "          "});
  const std::string table = builder.WriteTo(FFolder.File("ole.dbf"));
  std::ofstream(FFolder.File("ole.dbt"), std::ios::binary)
      << TMemoBuilder::Dbase(2, 512).DbaseIv(1, kOle).Bytes();

  const TCliRun dump = RunVarkeloCli(FFolder, {"dump", table});
  ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
  EXPECT_NE(dump.Out.find(R"({"NAME":"a","PIC":"b64:AP8aGlwnDQqAAQJPTEU="})"), std::string::npos)
      << dump.Out;

  for (const char* mode : kModes) {
    test::ExecuteOn(server, "drop table if exists fid_ole");
    const TCliRun run = Import(table, "fid_ole", mode);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(QueryRows(server,
                        "select format_type(atttypid, atttypmod) from pg_attribute "
                        "where attrelid = 'fid_ole'::regclass and attname = 'pic'"),
              (std::vector<TRow>{{"bytea"}}));
    EXPECT_EQ(QueryRows(server, std::string("select md5(pic) = md5(decode('") + kOleHex +
                                    "', 'hex')), length(pic) from fid_ole order by idkey"),
              (std::vector<TRow>{{"t", "14"}, {"f", "0"}}))
        << mode;
  }
}

TEST_F(FidelityImport, TypedDestinationOfEveryKind) {
  VARKELO_REQUIRE_PG(server);
  UseServer(server);
  TDbfBuilder builder(0x30);
  builder.LanguageId(0x03)
      .Field("NAME", 'C', 8)
      .Field("QTY", 'N', 6)
      .Field("PRICE", 'N', 10, 2)
      .Field("DAY", 'D', 8)
      .Field("OK", 'L', 1)
      .Field("COUNT", 'I', 4)
      .Field("AMOUNT", 'Y', 8)
      .Field({"RATE", 'B', 8, 0, 0x02})
      .Field("STAMP", 'T', 8)
      .Field("BIG", 'N', 15)
      .NullFlagsField();
  builder.Record({"caf\xE9", "    42", "    -12.50", "20240305", "Y", test::Le32(-7),
                  test::Le64(123456), test::DoubleLe(0.0),
                  test::FoxDateTime(2024, 3, 5, 13, 45, 30), "  123456789012",
                  test::NullFlags({})});
  builder.Record({"", "", "", "", "?", test::Le32(0), test::Le64(0), test::DoubleLe(0.0),
                  std::string(8, '\0'), "***************", test::NullFlags({0})});
  const std::string table = builder.WriteTo(FFolder.File("kinds.dbf"));

  const TCliRun dump = RunVarkeloCli(FFolder, {"dump", table});
  ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
  EXPECT_NE(dump.Out.find(R"({"NAME":"café","QTY":42,"PRICE":-12.5,"DAY":"2024-03-05","OK":true,)"
                          R"("COUNT":-7,"AMOUNT":12.3456,"RATE":0,"STAMP":"2024-03-05T13:45:30",)"
                          R"("BIG":123456789012})"),
            std::string::npos)
      << dump.Out;
  EXPECT_NE(dump.Out.find(R"({"NAME":null,"QTY":null,"PRICE":null,"DAY":null,"OK":null,)"
                          R"("COUNT":0,"AMOUNT":0,"RATE":null,"STAMP":null,"BIG":null})"),
            std::string::npos)
      << dump.Out;

  const std::string values =
      "select name, qty::text, price::text, day::text, ok::text, count::text, "
      "amount::float8::text, "
      "rate::text, to_char(stamp, 'YYYY-MM-DD\"T\"HH24:MI:SS'), big::text from fid_typed order by "
      "idkey";
  const std::vector<TRow> expected = {
      {"café", "42", "-12.5", "2024-03-05", "true", "-7", "12.3456", "0", "2024-03-05T13:45:30",
       "123456789012"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0", "0", std::nullopt,
       std::nullopt, std::nullopt}};
  for (const char* mode : kModes) {
    test::ExecuteOn(server, "drop table if exists fid_typed");
    const TCliRun run = Import(table, "fid_typed", mode, true);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(QueryRows(server,
                        "select attname, format_type(atttypid, atttypmod) from "
                        "pg_attribute where attrelid = 'fid_typed'::regclass and "
                        "attnum > 0 order by attnum"),
              (std::vector<TRow>{{"idkey", "integer"},
                                 {"name", "character varying(8)"},
                                 {"qty", "integer"},
                                 {"price", "double precision"},
                                 {"day", "date"},
                                 {"ok", "boolean"},
                                 {"count", "integer"},
                                 {"amount", "numeric(19,4)"},
                                 {"rate", "double precision"},
                                 {"stamp", "timestamp without time zone"},
                                 {"big", "bigint"}}))
        << mode;
    EXPECT_EQ(QueryRows(server, values), expected) << mode;
  }
}

TEST_F(FidelityImport, NamesServersReserveAndTablesWithoutFields) {
  VARKELO_REQUIRE_PG(server);
  UseServer(server);
  TDbfBuilder keywords(0x03);
  keywords.LanguageId(0x57)
      .Field("ORDER", 'C', 3)
      .Field("DESC", 'C', 3)
      .Field("USER", 'C', 3)
      .Field("GROUP", 'C', 3)
      .Field("WHEN", 'C', 3)
      .Field("KEY", 'C', 3);
  keywords.Record({"o", "d", "u", "g", "w", "k"});
  const std::string named = keywords.WriteTo(FFolder.File("keywords.dbf"));

  TDbfBuilder empty(0x03);
  empty.RawRecord(" ").RawRecord(" ").RawRecord("*").RawRecord(" ");
  const std::string shapes = empty.WriteTo(FFolder.File("shapes.dbf"));

  for (const char* mode : kModes) {
    for (const bool typed : {false, true}) {
      test::ExecuteOn(server, "drop table if exists fid_words; drop table if exists fid_shapes");
      TCliRun run = Import(named, "fid_words", mode, typed);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_EQ(QueryRows(server,
                          "select \"order\", \"desc\", \"user\", \"group\", \"when\", key "
                          "from fid_words"),
                (std::vector<TRow>{{"o", "d", "u", "g", "w", "k"}}))
          << mode;
      run = Import(shapes, "fid_shapes", mode, typed);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_EQ(QueryRows(server, "select idkey from fid_shapes order by idkey"),
                (std::vector<TRow>{{"1"}, {"2"}, {"3"}}))
          << mode;
    }
  }
}

}  // namespace
}  // namespace varkelo
