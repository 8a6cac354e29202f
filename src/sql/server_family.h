// What differs between the server families, one row per family: the server
// kind names that pick it, its driver, the destination column of each field
// kind, the key column, how it quotes column names, and the parts of its
// statements that are its own. A new server kind is a new row
// (server_family.cpp); the connection, the destination script, the copy run
// and the server indexes read the row instead of asking which server it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/field_def.h"
#include "data/kinds/field_type.h"
#include "sql/core/sql_dialect.h"
#include "sql/drivers/sql_driver.h"
#include "sql/migration_statements.h"

namespace varkelo {

// The key column of every table the runs create: it numbers the records in
// record order, and a resumed run reads it to know where to go on.
inline constexpr std::string_view kKeyColumn = "idkey";

// The destination columns of one field kind. "#" stands for the width the
// column declares; where the family knows no width for the field, the column
// takes the family's unbounded text instead.
struct TKindColumns {
  TFieldType Kind;
  // Every value sent as its text form: the wizard's columns.
  std::string_view Plain;
  // The field's own type.
  std::string_view Typed;
};

enum TColumnTyping { ctPlain, ctTyped };

// Where the width of a "#" column comes from.
enum TDeclaredWidth : std::uint8_t {
  // The field's size (character and byte fields carry one).
  dwFieldSize,
  // The longest text form the run sends for the field.
  dwTextForm,
};

// Whether the script's key column is the primary key at once, or the key is
// added after a bulk load (AddPrimaryKeyStatement), which builds the index in
// one go instead of row by row.
enum TPrimaryKeyTiming { pkWithTable, pkAfterLoad };

struct TServerFamily {
  TSqlDialect Dialect;
  // The server kind names (a profile's dbtype), compared exactly.
  std::span<const std::string_view> KindNames;
  std::unique_ptr<TSqlDriver> (*OpenDriver)(const TSqlSettings& settings);
  // TSqlConnection::BeginCopy is available.
  bool BulkCopy;

  // --- The destination script.
  // Its first line.
  std::string_view ScriptHeading;
  // The key column's type, and its primary key: in the key column's own
  // line, or in a line of its own after the columns.
  std::string_view KeyType;
  std::string_view PrimaryKey;
  bool PrimaryKeyOwnLine;
  // One row per field kind, in the kinds' order.
  std::span<const TKindColumns> Columns;
  // A "#" column's type where no width is declared.
  std::string_view UnboundedText;
  TDeclaredWidth DeclaredWidth;
  // The widest column the family declares with a width.
  std::int32_t WidestDeclaredWidth;
  // The exact decimal type; "#" stands for its precision and scale ("8,2").
  std::string_view ExactDecimal;
  std::int32_t WidestExactDecimal;

  // --- Column names: quoted when not a plain identifier or a reserved word.
  char QuoteOpen;
  char QuoteClose;
  // The server folds unquoted names to lower case: quoted ones are given so.
  bool QuotesInLowerCase;
  std::span<const std::string_view> ReservedWords;

  // --- Statements.
  // An index key on a column's upper-case text; "#" stands for the column.
  std::string_view UpperCaseKey;
  // What makes an index partial (PostgreSQL) or filtered (SQL Server): only
  // the rows for which the condition holds are indexed; "#" stands for it.
  std::string_view IndexFilter;
  // The key's sequence set to go on after `last`; none where the server
  // numbers the key by itself.
  std::string (*KeySequenceStatement)(std::string_view table, std::int64_t last);
  // The type of a column of an existing table (named as its catalogue keeps
  // it), or nothing when there is none; none where the run does not ask.
  std::string (*ColumnTypeStatement)(std::string_view table, std::string_view column);

  // --- A migration's own statements; none where the family cannot take one.
  const TMigrationForms* Migration;
};

// The family of a server kind name; none for a name no family has.
const TServerFamily* ServerFamilyOf(std::string_view kindName);
const TServerFamily& ServerFamily(TSqlDialect dialect);

// Every family's kind names, in alphabetical order.
std::vector<std::string_view> ServerKindNames();

// The one message for a server kind name that no family has, wherever it is
// met: connecting, building the script, starting a run.
std::string UnknownServerKindMessage(std::string_view kindName);

// A column name as the family's statements take it: unchanged when it is a
// plain identifier (an ASCII letter or '_', then letters, digits and '_')
// that is no reserved word of the server; otherwise quoted: PostgreSQL
// "name" with its ASCII letters in lower case, the name the server gives an
// unquoted column, SQL Server [NAME]. The name is UTF-8.
std::string ColumnName(const TServerFamily& family, std::string_view name);

// A column's name as the server's catalogue keeps it: PostgreSQL folds the
// name ColumnName gives to lower case, SQL Server keeps it.
std::string CatalogColumnName(const TServerFamily& family, std::string_view name);

// The column type of a field of `kind`: the "#" of the family's type replaced
// by `width`, or the family's unbounded text when there is no width or the
// family cannot declare one that wide.
std::string ColumnType(const TServerFamily& family, TFieldType kind, TColumnTyping typing,
                       std::optional<std::int32_t> width);

// The typed column of a number kept as decimal digits. Exact digits with a
// scale are the family's exact decimal of their width and scale; without
// one, its integer up to 9 digits, its large integer up to 18 and its exact
// decimal of their width beyond. The digits of a float are its float.
std::string DigitsColumnType(const TServerFamily& family, const TDecimalDigits& digits);

// An index key on a column's upper-case text, in the family's form.
std::string UpperCaseKey(const TServerFamily& family, std::string_view column);

struct TColumnReading {
  std::string Expression;
  std::span<const TSpelling> Spellings;
};

// The canonical text of a column (migration_statements.h) of the type a
// script declares ("numeric(10,2)", "varchar(20)"): the expression of the
// family's type with "#" replaced by the column, and its spellings; none
// when the family cannot take a migration or has no text for the type.
std::optional<TColumnReading> ColumnReading(const TServerFamily& family,
                                            std::string_view columnType, std::string_view column);

// The clause that follows CREATE INDEX ... (keys) to index only the rows for
// which `condition` holds, in the family's form.
std::string IndexFilterClause(const TServerFamily& family, std::string_view condition);

// Whether the column of a field of `kind` holds numbers, which compare as
// numbers (rather than as their text forms).
bool ColumnHoldsNumbers(const TServerFamily& family, TFieldType kind, TColumnTyping typing);

// The CREATE TABLE script as lines: the family's heading, "CREATE TABLE " +
// table + " (", the key column, one line per column definition ("name
// type"), the primary key's own line where the family has one, and ")"; a
// comma ends every line between the parenthesis but the last. The table name
// goes in unchanged.
std::vector<std::string> CreateTableScript(const TServerFamily& family, std::string_view table,
                                           const std::vector<std::string>& columns,
                                           TPrimaryKeyTiming timing = pkWithTable);

}  // namespace varkelo
