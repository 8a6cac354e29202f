// Statement texts in the standard form.
#include "sql/families/standard_statements.h"

namespace varkelo {

// An empty span gives an empty string; {"a", "b"} gives "a, b", with no separator after the last.
std::string ColumnList(std::span<const std::string> columns) {
  std::string list;
  for (const std::string& column : columns) {
    // The separator goes in before every column but the first, judged by whether anything has been
    // written yet.
    if (!list.empty()) list += ", ";
    list += column;
  }
  return list;
}

std::string StandardCountStatement(std::string_view table) {
  return "select count(*) from " + std::string(table);
}

std::string StandardDeleteAllStatement(std::string_view table) {
  return "delete from " + std::string(table);
}

// The highest key now in the table; on an empty table SQL's max gives NULL, not 0.
std::string StandardLastKeyStatement(std::string_view table) {
  return "select max(" + std::string(kKeyColumn) + ") from " + std::string(table);
}

// The position, counted from 1, of the first column whose value on the row with that key differs
// from what was expected, or 0 when all agree; a missing key gives no row. CASE takes the first
// WHEN that holds, so the earliest differing column wins. For example, "a" expecting '5' and "b"
// with no literal at key 7 give "select case when a is null or not (a = '5') then 1 when b is not
// null then 2 else 0 end from t where <key> = 7".
std::string StandardFirstDifferingColumnStatement(std::string_view table, std::int64_t key,
                                                  const std::vector<TStoredColumn>& columns) {
  std::string statement = "select case";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name(columns[i].Name);
    // The "is null" test is needed because comparing NULL with the literal is unknown, not false,
    // and would pass as equal. A column with no literal expects NULL, so any value in it differs.
    const std::string differs = columns[i].Literal ? name + " is null or not (" + name + " = " +
                                                         std::string(*columns[i].Literal) + ")"
                                                   : name + " is not null";
    statement += " when " + differs + " then " + std::to_string(i + 1);
  }
  // The key is a whole number, so it goes in unquoted.
  return statement + " else 0 end from " + std::string(table) + " where " +
         std::string(kKeyColumn) + " = " + std::to_string(key);
}

std::string StandardCreateIndexStatement(std::string_view name, std::string_view table,
                                         std::string_view keys, bool unique) {
  return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + std::string(name) +
         " ON " + std::string(table) + " (" + std::string(keys) + ")";
}

std::string StandardAddPrimaryKeyStatement(std::string_view table, std::string_view name,
                                           std::string_view columns) {
  return "alter table " + std::string(table) + " add constraint " + std::string(name) +
         " primary key (" + std::string(columns) + ")";
}

std::string StandardAddForeignKeyStatement(const TForeignKey& key) {
  return "alter table " + std::string(key.Child) + " add constraint " + std::string(key.Name) +
         " foreign key (" + ColumnList(key.ChildColumns) + ") references " +
         std::string(key.Parent) + " (" + ColumnList(key.ParentColumns) + ")";
}

std::string StandardDropConstraintStatement(std::string_view table, std::string_view name) {
  return "alter table " + std::string(table) + " drop constraint " + std::string(name);
}

// Counts the child rows whose key columns are all non-null but which match no parent row on every
// column pair; a row with any NULL in its key is not counted. The aliases c and p keep the two
// sides apart when a table refers to itself.
std::string StandardOrphanCountStatement(const TForeignKey& key) {
  std::string present;
  std::string matching;
  // Pairs are taken up to the shorter of the two column lists.
  for (std::size_t i = 0; i < key.ChildColumns.size() && i < key.ParentColumns.size(); ++i) {
    if (i > 0) {
      present += " and ";
      matching += " and ";
    }
    present += "c." + key.ChildColumns[i] + " is not null";
    matching += "p." + key.ParentColumns[i] + " = c." + key.ChildColumns[i];
  }
  return "select count(*) from " + std::string(key.Child) + " c where " + present +
         " and not exists (select 1 from " + std::string(key.Parent) + " p where " + matching + ")";
}

}  // namespace varkelo
