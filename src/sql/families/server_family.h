// A server family: everything that differs between the kinds of server the
// runs write to, behind one interface, each family in one file beside this
// one. A family names the server kinds that pick it and opens its driver; it
// types the destination column of each field kind, plain and typed, frames
// the destination script around them, quotes names and values, and spells
// every statement the runs send: those every server takes in the standard
// form have it by default (server_family.cpp), and a family overrides the
// ones it spells otherwise. What only some families can do is a form of its
// own hung off the family (bulk_load_forms.h, migration_forms.h): none where
// the family cannot. The registry (family_registry.h) finds a family by a
// profile's server kind name.
//
// Table and column names go into statements as they come: columns already
// quoted by ColumnName (column_naming.h), the table name as the user typed it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/kinds/field_type.h"
#include "sql/drivers/sql_driver.h"

namespace varkelo {

class TBulkLoadForms;
class TMigrationForms;

// The key column of every table the runs create: it numbers the records in
// record order, and a resumed run reads it to know where to go on.
inline constexpr std::string_view kKeyColumn = "idkey";

enum TColumnTyping {
  // Every value sent as its text form: the wizard's columns.
  ctPlain,
  // The field's own type.
  ctTyped,
};

// The destination columns of one field kind. "#" stands for the width the
// column declares; where the family knows no width for the field, the column
// takes the family's unbounded text instead.
struct TKindColumns {
  TFieldType Kind;
  std::string_view Plain;
  std::string_view Typed;
};

// Where the width of a "#" column comes from.
enum TDeclaredWidth : std::uint8_t {
  // The field's size (character and byte fields carry one).
  dwFieldSize,
  // The longest text form the run sends for the field.
  dwTextForm,
};

struct TColumnTypes {
  // One row per field kind, in the kinds' order (KindsAreWhole).
  std::span<const TKindColumns> Kinds;
  // A "#" column's type where no width is declared.
  std::string_view UnboundedText;
  TDeclaredWidth DeclaredWidth;
  // The widest column the family declares with a width.
  std::int32_t WidestDeclaredWidth;
  // The exact decimal type; "#" stands for its precision and scale ("8,2").
  std::string_view ExactDecimal;
  std::int32_t WidestExactDecimal;
  // The types above whose values compare as numbers.
  std::span<const std::string_view> NumberTypes;
};

// Whether a column table has one row per field kind in the kinds' order, and
// a "#" in its exact decimal: for each family's static_assert.
constexpr bool KindsAreWhole(const TColumnTypes& types) {
  if (types.Kinds.size() != ftLargeint + 1) return false;
  for (std::size_t i = 0; i < types.Kinds.size(); ++i)
    if (types.Kinds[i].Kind != static_cast<TFieldType>(i)) return false;
  return types.ExactDecimal.find('#') != std::string_view::npos;
}

// How column names are quoted: only where the name is not a plain
// identifier or is a reserved word (lower case) of the server.
struct TNameQuoting {
  char Open;
  char Close;
  // The server folds unquoted names to lower case: quoted ones are given so.
  bool InLowerCase;
  std::span<const std::string_view> ReservedWords;
};

// Whether the script's key column is the primary key at once, or the key is
// added after a bulk load (TBulkLoadForms), which builds the index in one go
// instead of row by row.
enum TPrimaryKeyTiming { pkWithTable, pkAfterLoad };

// The destination script around its columns (table_script.h).
struct TTableFrame {
  // The script's first line.
  std::string_view Heading;
  // The key column's type, and its primary key: in the key column's own
  // line, or in a line of its own after the columns.
  std::string_view KeyType;
  std::string_view PrimaryKey;
  bool PrimaryKeyOwnLine;
  // What follows the closing parenthesis, where the family gives the table
  // options of its own.
  std::string_view TableOptions = {};
  // The key column's type where its primary key comes after the load, when
  // KeyType cannot stand without a key (an auto-increment column must be one).
  std::string_view KeyTypeWithoutKey = {};
};

// One column of the row the resume check compares: its name and what the
// run would send for it, a literal, or none for an absent value (sent as NULL).
struct TStoredColumn {
  std::string_view Name;
  std::optional<std::string_view> Literal;
};

class TServerFamily {
 public:
  virtual ~TServerFamily() = default;

  // --- Which servers, and how to reach them.
  // The server kind names (a profile's dbtype) that pick the family, compared exactly.
  virtual std::span<const std::string_view> KindNames() const = 0;
  // The servers' name, as messages give it.
  virtual std::string_view Name() const = 0;
  virtual std::unique_ptr<TSqlDriver> OpenDriver(const TSqlSettings& settings) const = 0;

  // --- Names, values and columns.
  virtual const TNameQuoting& NameQuoting() const = 0;
  // A text as a literal the server reads back exactly; raises ESqlError for
  // a zero byte.
  virtual std::string QuoteLiteral(std::string_view value) const = 0;
  virtual std::string BinaryLiteral(std::string_view bytes) const = 0;
  // A typed column's boolean; by default its text, "true" or "false".
  virtual std::string BooleanLiteral(bool value) const;
  virtual const TColumnTypes& ColumnTypes() const = 0;
  virtual const TTableFrame& TableFrame() const = 0;

  // --- The copy run (count, delete, last key and resume check: standard by default).
  virtual std::string CountStatement(std::string_view table) const;
  virtual std::string DeleteAllStatement(std::string_view table) const;
  // The highest key in the table.
  virtual std::string LastKeyStatement(std::string_view table) const;
  // The number (1..n) of the first column of the row with key `key` that
  // differs from what the run would send, 0 when none does; compared by the
  // server, which reads each literal as it reads the INSERT's.
  virtual std::string FirstDifferingColumnStatement(
      std::string_view table, std::int64_t key, const std::vector<TStoredColumn>& columns) const;
  // The key's sequence set to go on after `last` (at 1 when it is 0); none
  // where the server numbers the key by itself.
  virtual std::optional<std::string> KeySequenceStatement(std::string_view table,
                                                          std::int64_t last) const = 0;
  // The type of a column (named as the catalogue keeps it) of an existing
  // table, as the column table writes it; no row when either is not there.
  // None where the family cannot tell: bytes then always go as bytes.
  virtual std::optional<std::string> ColumnTypeStatement(std::string_view table,
                                                         std::string_view column) const = 0;

  // --- Indexes (CREATE INDEX: standard by default).
  // CREATE INDEX name ON table (keys), or CREATE UNIQUE INDEX.
  virtual std::string CreateIndexStatement(std::string_view name, std::string_view table,
                                           std::string_view keys, bool unique) const;
  // An index key on a column's upper-case text.
  virtual std::string UpperCaseKey(std::string_view column) const = 0;
  // The clause that follows CREATE INDEX ... (keys) to index only the rows
  // for which `condition` holds; none where the family has no such index.
  virtual std::optional<std::string> IndexFilterClause(std::string_view condition) const = 0;

  // --- What only some families can do: none where this one cannot.
  virtual const TBulkLoadForms* BulkLoad() const = 0;
  // A family without them cannot take a migration, having no way to verify
  // what it holds.
  virtual const TMigrationForms* Migration() const = 0;
};

}  // namespace varkelo
