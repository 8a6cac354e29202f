// Tables of other programs copied value for value: binary fields arrive as
// their bytes, a typed destination takes every field kind in its own type
// with absent values as NULL, names servers reserve are quoted, and a table
// of no fields copies its rows. Each through `varkelo-cli` against the test
// PostgreSQL server, in the three modes.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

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

// Every import test repeats over these three --mode values, so each mode must store the same rows.
constexpr const char* kModes[] = {"exact", "batch", "copy"};

// Each test gets its own temporary folder. UseServer must run before Import, because Import passes
// FServers, which stays empty until then.
class FidelityImport : public ::testing::Test {
 protected:
  // Writes a servers file with one profile, named Prova, holding the test server's address and
  // password. Its path is kept for every later Import in the test.
  void UseServer(const TPgServer& server) {
    FServers = FFolder.Write(
        "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
  }
  // Builds the import command line: table, servers file, destination table name and mode. typed
  // adds --typed, which in these tests makes typed columns and sends absent values as NULL.
  TCliRun Import(const std::string& table, const std::string& destination, const char* mode,
                 bool typed = false) {
    std::vector<std::string> arguments = {"import",  table,       "--servers", FServers,
                                          "--table", destination, "--mode",    mode};
    if (typed) arguments.emplace_back("--typed");
    return RunVarkeloCli(FFolder, arguments);
  }

  // The folder lives as long as the test and holds the table, its memo file and the servers file.
  TTempFolder FFolder;
  std::string FServers;
};

// OLE bytes with a zero, 0xFF, the memo terminator, a backslash, a quote and a line break.
const std::string kOle("\x00\xFF\x1A\x1A\x5C\x27\x0D\x0A\x80\x01\x02OLE", 14);
// Lowercase hex of the 14 bytes of kOle, in the same order. It is split in two literals only for
// layout, and is compared with what the server stores.
constexpr const char* kOleHex =
    "00ff1a1a5c270d0a800102"
    "4f4c45";

// The OLE field arrives as its bytes whatever the destination: in a column
// the import makes (bytea, also for plain columns), and as their hex text in a
// text column made beforehand, where typed columns send an absent value as
// NULL.
TEST_F(FidelityImport, OleFieldBytesArriveWhole) {
  VARKELO_REQUIRE_PG(server);
  UseServer(server);
  TDbfBuilder builder(0x8B);
  builder.LanguageId(0x57).Field("NAME", 'C', 4).Field("PIC", 'G', 10);
  // Record a points PIC at memo block 1, and record b's blank pointer refers to no memo.
  builder.Record({"a", "         1"}).Record({"b", "          "});
  const std::string table = builder.WriteTo(FFolder.File("ole.dbf"));
  // The memo file puts kOle in block 1, the block that record a points to.
  std::ofstream(FFolder.File("ole.dbt"), std::ios::binary)
      << TMemoBuilder::Dbase(2, 512).DbaseIv(1, kOle).Bytes();

  // Before any server is involved, the JSON dump must show the 14 bytes whole, as base64 behind a
  // "b64:" prefix.
  const TCliRun dump = RunVarkeloCli(FFolder, {"dump", table});
  ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
  EXPECT_NE(dump.Out.find(R"({"NAME":"a","PIC":"b64:AP8aGlwnDQqAAQJPTEU="})"), std::string::npos)
      << dump.Out;

  // A text column made beforehand, so the import writes into it instead of making its own.
  const std::string textColumn =
      "create table fid_ole (idkey serial primary key, name varchar(4), pic text)";
  // In a text column the bytes arrive as "\x" followed by their hex.
  const std::string hexText = std::string("\\x") + kOleHex;
  // When the import makes the column, it is bytea: record a's md5 equals that of the decoded hex,
  // with length 14. Record b, plain, stores empty bytes ("f", length 0) and not NULL. In the
  // premade text column, the plain import gives b the bare "\x", while --typed gives NULL.
  const struct {
    const char* Destination;
    bool Typed;
    // The statement that makes the destination; empty when the import makes it.
    std::string Create;
    std::vector<std::pair<std::string, std::vector<TRow>>> Reads;
  } cases[] = {
      {"made by the import",
       false,
       "",
       {{"select format_type(atttypid, atttypmod) from pg_attribute "
         "where attrelid = 'fid_ole'::regclass and attname = 'pic'",
         {{"bytea"}}},
        {std::string("select md5(pic) = md5(decode('") + kOleHex +
             "', 'hex')), length(pic) from fid_ole order by idkey",
         {{"t", "14"}, {"f", "0"}}}}},
      {"text, plain",
       false,
       textColumn,
       {{"select name, pic from fid_ole order by idkey", {{"a", hexText}, {"b", "\\x"}}}}},
      {"text, typed",
       true,
       textColumn,
       {{"select name, pic from fid_ole order by idkey",
         {{"a", hexText}, {"b", std::optional<std::string>()}}}}},
  };
  for (const auto& c : cases) {
    for (const char* mode : kModes) {
      SCOPED_TRACE(std::string(c.Destination) + ", " + mode);
      // Each mode starts from a dropped table, so the first case really lets the import make it,
      // and the text cases use the create that follows.
      test::ExecuteOn(server, "drop table if exists fid_ole");
      if (!c.Create.empty()) test::ExecuteOn(server, c.Create);
      const TCliRun run = Import(table, "fid_ole", mode, c.Typed);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      // Every query of the case is checked against its expected rows, in the order listed.
      for (const auto& [query, rows] : c.Reads) EXPECT_EQ(QueryRows(server, query), rows);
    }
  }
}

TEST_F(FidelityImport, TypedDestinationOfEveryKind) {
  VARKELO_REQUIRE_PG(server);
  UseServer(server);
  TDbfBuilder builder(0x30);
  // Only RATE gets the extra field flag 0x02. NullFlagsField adds the field that holds the
  // per-record flags that record 2 sets.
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
  // AMOUNT stores the integer 123456 and reads as 12.3456, four decimals implied. BIG holds 12
  // digits in a 15-wide field. RATE's 0.0 here reads as 0, while the same 0.0 in record 2 reads as
  // null because of the set flag.
  builder.Record({"caf\xE9", "    42", "    -12.50", "20240305", "Y", test::Le32(-7),
                  test::Le64(123456), test::DoubleLe(0.0),
                  test::FoxDateTime(2024, 3, 5, 13, 45, 30), "  123456789012",
                  test::NullFlags({})});
  // Blank C, N and D values, a "?" logical, an all-zero datetime and a "*"-filled N all read as
  // null. The zero integer and currency stay 0, since the expected rows give no blank form for
  // them.
  builder.Record({"", "", "", "", "?", test::Le32(0), test::Le64(0), test::DoubleLe(0.0),
                  std::string(8, '\0'), "***************", test::NullFlags({0})});
  const std::string table = builder.WriteTo(FFolder.File("kinds.dbf"));

  // The dump must already give both records these values, so the server checks below test only the
  // import.
  const TCliRun dump = RunVarkeloCli(FFolder, {"dump", table});
  ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
  EXPECT_NE(dump.Out.find(R"({"NAME":"café","QTY":42,"PRICE":-12.50,"DAY":"2024-03-05","OK":true,)"
                          R"("COUNT":-7,"AMOUNT":12.3456,"RATE":0,"STAMP":"2024-03-05T13:45:30",)"
                          R"("BIG":123456789012})"),
            std::string::npos)
      << dump.Out;
  EXPECT_NE(dump.Out.find(R"({"NAME":null,"QTY":null,"PRICE":null,"DAY":null,"OK":null,)"
                          R"("COUNT":0,"AMOUNT":0.0000,"RATE":null,"STAMP":null,"BIG":null})"),
            std::string::npos)
      << dump.Out;

  // amount goes through float8 so record 2 prints "0" rather than numeric(19,4)'s "0.0000".
  // to_char puts stamp in the dump's form with a T.
  const std::string values =
      "select name, qty::text, price::text, day::text, ok::text, count::text, "
      "amount::float8::text, "
      "rate::text, to_char(stamp, 'YYYY-MM-DD\"T\"HH24:MI:SS'), big::text from fid_typed order by "
      "idkey";
  // In typed mode even the blank NAME arrives as NULL. COUNT and AMOUNT stay "0".
  const std::vector<TRow> expected = {
      {"café", "42", "-12.50", "2024-03-05", "true", "-7", "12.3456", "0", "2024-03-05T13:45:30",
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
                                 {"price", "numeric(10,2)"},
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

// N values arrive as their stored digits, normalised: blanks and a "+"
// dropped, the scale kept; blanks and the "*" fill of a value too wide for
// its field are NULL. Each column's cases are read back as the server
// prints them, and the dump prints the same digits.
TEST_F(FidelityImport, DecimalDigitsArriveExactly) {
  VARKELO_REQUIRE_PG(server);
  UseServer(server);
  // Widths sit at the type limits: 9 digits make integer, 18 make bigint, and 19 make
  // numeric(19,0), since 19 nines exceed the bigint maximum of 9223372036854775807. Scale is kept,
  // so "-.5" gives -0.50 and "+1.50" gives 1.50, and "-0" gives 0.
  const struct {
    std::string Name;
    int Length;
    int Decimals;
    const char* Type;
    std::vector<std::string> Stored;
    std::vector<std::optional<std::string>> Expected;
  } columns[] = {
      {"CENTS",
       8,
       2,
       "numeric(8,2)",
       {"    0.10", "   -0.01", "   +1.50", "     -.5", "", "********"},
       {"0.10", "-0.01", "1.50", "-0.50", std::nullopt, std::nullopt}},
      {"WHOLE",
       9,
       0,
       "integer",
       {"999999999", "-99999999", "     0042", "       -0", "", "*********"},
       {"999999999", "-99999999", "42", "0", std::nullopt, std::nullopt}},
      {"D18",
       18,
       0,
       "bigint",
       {"999999999999999999", "-99999999999999999", "                 7", "000000000000000001", "",
        std::string(18, '*')},
       {"999999999999999999", "-99999999999999999", "7", "1", std::nullopt, std::nullopt}},
      {"D19",
       19,
       0,
       "numeric(19,0)",
       {"9999999999999999999", "-999999999999999999", "1234567890123456789", "                  0",
        "", std::string(19, '*')},
       {"9999999999999999999", "-999999999999999999", "1234567890123456789", "0", std::nullopt,
        std::nullopt}},
      {"BIG",
       20,
       2,
       "numeric(20,2)",
       {"12345678901234567.89", "-1234567890123456.78", "                0.10",
        "  +99999999999999.99", "", std::string(20, '*')},
       {"12345678901234567.89", "-1234567890123456.78", "0.10", "99999999999999.99", std::nullopt,
        std::nullopt}},
  };
  TDbfBuilder builder(0x03);
  builder.LanguageId(0x57);
  for (const auto& column : columns)
    builder.Field(column.Name, 'N', column.Length, column.Decimals);
  // Every column lists six values, so column 0 gives the record count.
  const std::size_t records = columns[0].Stored.size();
  for (std::size_t r = 0; r < records; ++r) {
    std::vector<std::string> values;
    for (const auto& column : columns) {
      std::string stored = column.Stored[r];
      // Right-aligns each value in its field as N fields are stored: the empty CENTS value becomes
      // 8 blanks. The "*" fills are already full width, so nothing is inserted before them.
      stored.insert(0, static_cast<std::size_t>(column.Length) - stored.size(), ' ');
      values.push_back(stored);
    }
    builder.Record(values);
  }
  const std::string table = builder.WriteTo(FFolder.File("digits.dbf"));

  std::string select = "select ";
  std::vector<TRow> expected(records);
  std::vector<TRow> types;
  for (const auto& column : columns) {
    // "select " is 7 characters, so a comma goes before every column name but the first.
    if (select.size() > 7) select += ", ";
    select += column.Name + "::text";
    std::string name = column.Name;
    // The columns are compared in lower case, matching the lowercase attname the test expects the
    // server to report.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    types.push_back({name, column.Type});
    for (std::size_t r = 0; r < records; ++r) expected[r].push_back(column.Expected[r]);
  }
  select += " from fid_digits order by idkey";
  for (const char* mode : kModes) {
    test::ExecuteOn(server, "drop table if exists fid_digits");
    const TCliRun run = Import(table, "fid_digits", mode, true);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // attnum > 1 skips idkey, the first column, so only the five N columns are compared.
    EXPECT_EQ(QueryRows(server,
                        "select attname, format_type(atttypid, atttypmod) from pg_attribute "
                        "where attrelid = 'fid_digits'::regclass and attnum > 1 order by attnum"),
              types)
        << mode;
    EXPECT_EQ(QueryRows(server, select), expected) << mode;
  }

  // The JSON dump keeps 0.10's trailing zero and all 19 digits of D19. Record 5's blanks are null
  // in every column.
  const TCliRun json = RunVarkeloCli(FFolder, {"dump", table});
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  EXPECT_NE(json.Out.find(R"({"CENTS":0.10,"WHOLE":999999999,"D18":999999999999999999,)"
                          R"("D19":9999999999999999999,"BIG":12345678901234567.89})"),
            std::string::npos)
      << json.Out;
  EXPECT_NE(json.Out.find(R"({"CENTS":null,"WHOLE":null,"D18":null,"D19":null,"BIG":null})"),
            std::string::npos)
      << json.Out;
  // In the CSV dump, record 2 keeps the negative signs and the digits exactly as they are stored.
  const TCliRun csv = RunVarkeloCli(FFolder, {"dump", table, "--format", "csv"});
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  EXPECT_NE(csv.Out.find("-0.01,-99999999,-99999999999999999,-999999999999999999,"
                         "-1234567890123456.78\r\n"),
            std::string::npos)
      << csv.Out;
}

// Visual FoxPro memos marked binary (NOCPTRANS) and blob fields hold bytes:
// they arrive as bytea equal to the memo file's bytes, never decoded.
TEST_F(FidelityImport, BinaryMemosArriveAsTheirBytes) {
  VARKELO_REQUIRE_PG(server);
  UseServer(server);
  // Bytes no code page text would keep: a zero, invalid UTF-8, 0x1A.
  const std::string bytes("\x00\xC3\x28\xFF\x1A\x80text\x00", 11);
  // DATA is a memo with field flag 0x04, BLOB is a W field and NOTE is a plain memo.
  TDbfBuilder builder(0x30);
  builder.LanguageId(0x03)
      .Field("NAME", 'C', 4)
      .Field("DATA", 'M', 4, 0, 0x04)
      .Field("BLOB", 'W', 4)
      .Field("NOTE", 'M', 4);
  // Memo pointers are 4-byte little-endian block numbers, 8, 9 and 10, one for each memo field.
  builder.Record({"a", test::Le32(8), test::Le32(9), test::Le32(10)});
  const std::string table = builder.WriteTo(FFolder.File("binmemo.dbf"));
  // Block 8 holds the bytes for DATA and block 9 the same bytes for BLOB. Block 10 holds NOTE's
  // single-byte text.
  std::ofstream(FFolder.File("binmemo.fpt"), std::ios::binary)
      << TMemoBuilder::FoxPro(11, 64).Fox(8, bytes).Fox(9, bytes).Fox(10, "caf\xE9").Bytes();

  for (const char* mode : kModes) {
    for (const bool typed : {false, true}) {
      SCOPED_TRACE(std::string(mode) + (typed ? " typed" : " plain"));
      test::ExecuteOn(server, "drop table if exists fid_binmemo");
      const TCliRun run = Import(table, "fid_binmemo", mode, typed);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      // attnum > 2 skips idkey and NAME. DATA and BLOB are bytea in both plain and typed modes,
      // and NOTE is text.
      EXPECT_EQ(QueryRows(server,
                          "select format_type(atttypid, atttypmod) from pg_attribute where "
                          "attrelid = 'fid_binmemo'::regclass and attnum > 2 order by attnum"),
                (std::vector<TRow>{{"bytea"}, {"bytea"}, {"text"}}));
      // DATA and BLOB give back exactly the 11 stored bytes, while NOTE's byte is decoded into
      // UTF-8 "café".
      EXPECT_EQ(QueryRows(server,
                          "select encode(data, 'hex'), encode(blob, 'hex'), note from fid_binmemo"),
                (std::vector<TRow>{{"00c328ff1a8074657874"
                                    "00",
                                    "00c328ff1a807465787400", "café"}}));
    }
  }
}

TEST_F(FidelityImport, NamesServersReserveAndTablesWithoutFields) {
  VARKELO_REQUIRE_PG(server);
  UseServer(server);
  TDbfBuilder keywords(0x03);
  // The check query quotes five of these names and leaves key bare, so the import must keep each
  // column name as a lowercase identifier.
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
  // A table of no fields: each raw record is only its one deletion-flag byte, and the third is
  // flagged "*".
  empty.RawRecord(" ").RawRecord(" ").RawRecord("*").RawRecord(" ");
  const std::string shapes = empty.WriteTo(FFolder.File("shapes.dbf"));

  for (const char* mode : kModes) {
    for (const bool typed : {false, true}) {
      // Both drops go in one statement, so each mode and typing starts with neither table present.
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
      // The deleted record is skipped, and the three remaining rows get idkey 1, 2 and 3.
      EXPECT_EQ(QueryRows(server, "select idkey from fid_shapes order by idkey"),
                (std::vector<TRow>{{"1"}, {"2"}, {"3"}}))
          << mode;
    }
  }
}

}  // namespace
}  // namespace varkelo
