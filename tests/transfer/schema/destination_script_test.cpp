// The destination script of every dialect, line for line.
#include "transfer/schema/destination_script.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

using TLines = std::vector<std::string>;

std::vector<std::string> Script(const std::string& kind, const std::vector<TSourceField>& fields,
                                const std::string& table = "T") {
  const auto script = BuildDestinationScript(kind, table, fields, TFormatSettings::Italian());
  EXPECT_TRUE(script) << kind;
  return script.value_or(TLines{});
}

const std::vector<TSourceField> kCharIntDate = {
    {"NOME", ftString, 30}, {"QTA", ftInteger, 0}, {"NATO", ftDate, 0}};

TEST(DestinationScript, PostgreSqlFamily) {
  struct TCase {
    std::vector<TSourceField> Fields;
    TLines Expected;
  };
  const TCase cases[] = {
      {kCharIntDate,
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key,", "NOME varchar(30),",
        "QTA int,", "NATO text", ")"}},
      {{}, {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key", ")"}},
      {{{"DESCR", ftString, 254}},
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key,", "DESCR varchar(254)",
        ")"}},
      // Every other kind gets a column that takes any text form.
      {{{"A", ftSmallint, 0},
        {"B", ftLargeint, 0},
        {"C", ftFloat, 0},
        {"D", ftBoolean, 0},
        {"E", ftMemo, 0},
        {"F", ftBytes, 4},
        {"G", ftDateTime, 0}},
       {"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key,", "A text,", "B text,",
        "C text,", "D text,", "E text,", "F bytea,", "G text", ")"}},
  };
  for (const auto& kind : {"postgresql", "postgresql-7", "postgresql-8"})
    for (const auto& c : cases) EXPECT_EQ(Script(kind, c.Fields), c.Expected) << kind;
}

TEST(DestinationScript, MsSql) {
  struct TCase {
    std::vector<TSourceField> Fields;
    TLines Expected;
  };
  const TCase cases[] = {
      {kCharIntDate,
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "NOME varchar(30),",
        "QTA varchar(11),", "NATO varchar(30),", "PRIMARY KEY (idkey)", ")"}},
      {{},
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "PRIMARY KEY (idkey)", ")"}},
      {{{"DESCR", ftString, 254}, {"RAW", ftBytes, 8}, {"VAR", ftVarBytes, 12}},
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "DESCR varchar(254),",
        "RAW varbinary(max),", "VAR varbinary(max),", "PRIMARY KEY (idkey)", ")"}},
      // No size 0: each kind is as wide as its longest text form, memo and
      // blob kinds and undeclarable lengths unlimited.
      {{{"A", ftSmallint, 0},
        {"B", ftLargeint, 0},
        {"C", ftFloat, 0},
        {"D", ftBoolean, 0},
        {"E", ftMemo, 0},
        {"F", ftBlob, 0},
        {"G", ftDateTime, 0},
        {"H", ftBCD, 0},
        {"I", ftString, 9000},
        {"J", ftDBaseOle, 0}},
       {"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "A varchar(6),",
        "B varchar(20),", "C varchar(24),", "D varchar(5),", "E varchar(max),", "F varbinary(max),",
        "G varchar(57),", "H varchar(24),", "I varchar(max),", "J varbinary(max),",
        "PRIMARY KEY (idkey)", ")"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Script("mssql", c.Fields), c.Expected);
}

// Names a server reserves, or that are no plain identifier, are quoted;
// the others keep their lines.
TEST(DestinationScript, MariaDbAndSqlite) {
  struct TCase {
    std::string Kind;
    std::vector<TSourceField> Fields;
    TLines Expected;
  };
  const TCase cases[] = {
      {"mariadb",
       kCharIntDate,
       {"-- MARIADB", "CREATE TABLE T (", "idkey bigint auto_increment primary key,",
        "NOME varchar(30),", "QTA int,", "NATO varchar(30)",
        ") default charset=utf8mb4 collate=utf8mb4_bin"}},
      {"mysql",
       {},
       {"-- MARIADB", "CREATE TABLE T (", "idkey bigint auto_increment primary key",
        ") default charset=utf8mb4 collate=utf8mb4_bin"}},
      {"mariadb",
       {{"E", ftMemo, 0}, {"F", ftBytes, 4}},
       {"-- MARIADB", "CREATE TABLE T (", "idkey bigint auto_increment primary key,", "E longtext,",
        "F longblob", ") default charset=utf8mb4 collate=utf8mb4_bin"}},
      {"sqlite",
       kCharIntDate,
       {"-- SQLITE", "CREATE TABLE T (", "idkey integer primary key,", "NOME varchar(30),",
        "QTA int,", "NATO text", ")"}},
      {"sqlite", {}, {"-- SQLITE", "CREATE TABLE T (", "idkey integer primary key", ")"}},
      {"sqlite",
       {{"E", ftMemo, 0}, {"F", ftBytes, 4}},
       {"-- SQLITE", "CREATE TABLE T (", "idkey integer primary key,", "E text,", "F blob", ")"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Script(c.Kind, c.Fields), c.Expected) << c.Kind;
}

TEST(DestinationScript, ColumnNamesQuotedWhereTheServerNeedsIt) {
  const std::vector<TSourceField> fields = {{"ORDER", ftString, 5},
                                            {"KEY", ftString, 5},
                                            {"LENGTH CM", ftString, 5},
                                            {"CITT\xC3\x80", ftString, 5},
                                            {"NOME", ftString, 5}};
  EXPECT_EQ(Script("postgresql", fields),
            (TLines{"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key,",
                    "\"order\" varchar(5),", "KEY varchar(5),", "\"length cm\" varchar(5),",
                    "\"citt\xC3\x80\" varchar(5),", "NOME varchar(5)", ")"}));
  EXPECT_EQ(Script("mssql", fields),
            (TLines{"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),",
                    "[ORDER] varchar(5),", "[KEY] varchar(5),", "[LENGTH CM] varchar(5),",
                    "[CITT\xC3\x80] varchar(5),", "NOME varchar(5),", "PRIMARY KEY (idkey)", ")"}));
}

TEST(DestinationScript, TypedColumnsOfEachKind) {
  const std::vector<TSourceField> fields = {
      {"S", ftString, 12},  {"A", ftSmallint, 0}, {"B", ftInteger, 0},  {"C", ftLargeint, 0},
      {"D", ftFloat, 0},    {"E", ftBCD, 0},      {"F", ftBoolean, 0},  {"G", ftDate, 0},
      {"H", ftDateTime, 0}, {"I", ftMemo, 0},     {"J", ftDBaseOle, 0}, {"K", ftVarBytes, 8},
      {"L", ftAutoInc, 0}};
  const auto typed = [&fields](const std::string& kind) {
    return BuildDestinationScript(kind, "T", fields, TFormatSettings::Italian(), ctTyped)
        .value_or(TLines{});
  };
  EXPECT_EQ(typed("postgresql"),
            (TLines{"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial primary key,",
                    "S varchar(12),", "A smallint,", "B integer,", "C bigint,",
                    "D double precision,", "E numeric(19,4),", "F boolean,", "G date,",
                    "H timestamp,", "I text,", "J bytea,", "K bytea,", "L integer", ")"}));
  EXPECT_EQ(typed("mssql"),
            (TLines{"-- MSSQL", "CREATE TABLE T (", "idkey int IDENTITY(1,1),", "S varchar(12),",
                    "A smallint,", "B int,", "C bigint,", "D float,", "E decimal(19,4),", "F bit,",
                    "G date,", "H datetime2,", "I varchar(max),", "J varbinary(max),",
                    "K varbinary(max),", "L int,", "PRIMARY KEY (idkey)", ")"}));
  EXPECT_EQ(typed("mariadb"),
            (TLines{"-- MARIADB", "CREATE TABLE T (", "idkey bigint auto_increment primary key,",
                    "S varchar(12),", "A smallint,", "B int,", "C bigint,", "D double,",
                    "E decimal(19,4),", "F boolean,", "G date,", "H datetime(3),", "I longtext,",
                    "J longblob,", "K longblob,", "L int",
                    ") default charset=utf8mb4 collate=utf8mb4_bin"}));
  // Exact decimals are text: a numeric column would round them as doubles.
  EXPECT_EQ(typed("sqlite"),
            (TLines{"-- SQLITE", "CREATE TABLE T (", "idkey integer primary key,", "S varchar(12),",
                    "A integer,", "B integer,", "C integer,", "D real,", "E decimal_text(19,4),",
                    "F boolean,", "G date,", "H datetime,", "I text,", "J blob,", "K blob,",
                    "L integer", ")"}));
}

TEST(DestinationScript, TheDeletedColumnIsBooleanWhateverTheTyping) {
  const std::vector<TSourceField> fields = {{"S", ftString, 4}};
  for (const TColumnTyping typing : {ctPlain, ctTyped}) {
    EXPECT_EQ(BuildDestinationScript("postgresql", "T", fields, TFormatSettings::Italian(), typing,
                                     pkAfterLoad, true),
              (TLines{"-- POSTGRESQL", "CREATE TABLE T (", "idkey serial,", "S varchar(4),",
                      "deleted boolean", ")"}));
  }
  EXPECT_EQ(BuildDestinationScript("mssql", "T", fields, TFormatSettings::Italian(), ctPlain,
                                   pkWithTable, true)
                .value_or(TLines{})[4],
            "deleted bit,");
}

// Numbers kept as decimal digits take columns by their digits: exact ones
// (dBase N) an exact decimal of their width and scale, or an integer wide
// enough when they have no scale; the digits of a float (F) a float. The
// plain columns stay the kinds'.
TEST(DestinationScript, TypedColumnsOfDecimalDigits) {
  const struct {
    TFieldType Kind;
    TDecimalDigits Digits;
    const char* PostgreSql;
    const char* MsSql;
    const char* MariaDb;
    const char* Sqlite;
  } cases[] = {
      {ftFloat, {8, 2, true}, "numeric(8,2)", "decimal(8,2)", "decimal(8,2)", "decimal_text(8,2)"},
      {ftFloat,
       {20, 2, true},
       "numeric(20,2)",
       "decimal(20,2)",
       "decimal(20,2)",
       "decimal_text(20,2)"},
      {ftFloat,
       {20, 18, true},
       "numeric(20,18)",
       "decimal(20,18)",
       "decimal(20,18)",
       "decimal_text(20,18)"},
      {ftSmallint, {4, 0, true}, "integer", "int", "int", "integer"},
      {ftInteger, {9, 0, true}, "integer", "int", "int", "integer"},
      {ftLargeint, {10, 0, true}, "bigint", "bigint", "bigint", "integer"},
      {ftLargeint, {18, 0, true}, "bigint", "bigint", "bigint", "integer"},
      {ftLargeint, {19, 0, true}, "numeric(19)", "decimal(19)", "decimal(19)", "decimal_text(19)"},
      {ftLargeint, {20, 0, true}, "numeric(20)", "decimal(20)", "decimal(20)", "decimal_text(20)"},
      {ftLargeint, {70, 0, true}, "numeric(70)", "decimal(38)", "decimal(65)", "decimal_text(70)"},
      {ftFloat, {10, 4, false}, "double precision", "float", "double", "real"},
      {ftInteger, {9, 0, false}, "double precision", "float", "double", "real"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.PostgreSql);
    const std::vector<TSourceField> fields = {{"V", c.Kind, 0, c.Digits}};
    for (const auto& [kind, expected] :
         {std::pair{"postgresql", c.PostgreSql}, std::pair{"mssql", c.MsSql},
          std::pair{"mariadb", c.MariaDb}, std::pair{"sqlite", c.Sqlite}}) {
      const TLines typed =
          BuildDestinationScript(kind, "T", fields, TFormatSettings::Italian(), ctTyped)
              .value_or(TLines{});
      ASSERT_GT(typed.size(), 3U);
      EXPECT_EQ(typed[3].substr(0, typed[3].find_last_not_of(',') + 1),
                std::string("V ") + expected);
    }
    EXPECT_EQ(Script("postgresql", fields)[3],
              std::string("V ") + (c.Kind == ftInteger ? "int" : "text"));
  }
}

TEST(DestinationScript, TableNameGoesInUnchangedAndUnknownKindsGiveNone) {
  EXPECT_EQ(Script("postgresql", {}, "dbo.O'Brien x")[1], "CREATE TABLE dbo.O'Brien x (");
  EXPECT_EQ(Script("mssql", {}, "[a b]")[1], "CREATE TABLE [a b] (");
  for (const auto& kind : {"", "PostgreSQL", "MSSQL", "postgresql-9", "MySQL", " mssql", "sqlite3"})
    EXPECT_FALSE(
        BuildDestinationScript(kind, "T", kCharIntDate, TFormatSettings::Italian()).has_value())
        << kind;
}

}  // namespace
}  // namespace varkelo
