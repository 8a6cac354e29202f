// Statement texts of the copy run and the server indexes.
#include "sql/server_statements.h"

namespace varkelo {

// Counts every row of the table; the name goes in unquoted, as in every statement here.
std::string CountStatement(std::string_view table) {
  return "select count(*) from " + std::string(table);
}

std::string DeleteAllStatement(std::string_view table) {
  return "delete from " + std::string(table);
}

// On an empty table max gives one row holding null, not zero rows.
std::string LastKeyStatement(std::string_view table) {
  return "select max(" + std::string(kKeyColumn) + ") from " + std::string(table);
}

// Gives the 1-based position of the first column whose stored value differs from its literal, or 0
// when all match. Example: a with literal 5 and b without one gives "select case when a is null or
// not (a = 5) then 1 when b is not null then 2 else 0 end from t where idkey = 7". With no row for
// the key, it gives no row at all.
std::string FirstDifferingColumnStatement(std::string_view table, std::int64_t key,
                                          const std::vector<TStoredColumn>& columns) {
  std::string statement = "select case";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name(columns[i].Name);
    // The null test is needed because a = 5 is null when a is null, and not(null) is also null, so
    // the branch would not fire. A column with no literal should be null, so any value in it
    // differs. The literal goes in as given.
    const std::string differs = columns[i].Literal ? name + " is null or not (" + name + " = " +
                                                         std::string(*columns[i].Literal) + ")"
                                                   : name + " is not null";
    // The case stops at its first true branch, so the earliest differing column wins; numbering
    // from 1 leaves 0 free to mean that no column differs.
    statement += " when " + differs + " then " + std::to_string(i + 1);
  }
  return statement + " else 0 end from " + std::string(table) + " where " +
         std::string(kKeyColumn) + " = " + std::to_string(key);
}

std::optional<std::string> KeySequenceStatement(const TServerFamily& family, std::string_view table,
                                                std::int64_t last) {
  // Families that number the key themselves (an identity column) have no statement, so the caller
  // gets nothing to run.
  if (family.KeySequenceStatement == nullptr) return std::nullopt;
  return family.KeySequenceStatement(table, last);
}

// For last > 0, setval makes last + 1 the next key; any last of 0 or below falls to the "1, false"
// form.
std::string SetSerialStatement(std::string_view table, std::int64_t last) {
  // A sequence cannot be set to 0; "1, false" makes 1 its next value.
  return "select setval(pg_get_serial_sequence(" + QuoteLiteral(sdPostgreSql, table) + ", " +
         QuoteLiteral(sdPostgreSql, kKeyColumn) + "), " +
         (last > 0 ? std::to_string(last) : std::string("1, false")) + ")";
}

std::string ColumnTypeStatement(std::string_view table, std::string_view column) {
  // format_type with atttypmod gives the declared form, such as "numeric(10,2)", which
  // ColumnReading matches. to_regclass is null for a missing table, so the query gives no row.
  // attnum > 0 leaves out system columns.
  return "select format_type(atttypid, atttypmod) from pg_attribute where attrelid = "
         "to_regclass(" +
         QuoteLiteral(sdPostgreSql, table) +
         ") and attname = " + QuoteLiteral(sdPostgreSql, column) +
         " and attnum > 0 and not attisdropped";
}

std::string AddPrimaryKeyStatement(std::string_view table) {
  return "alter table " + std::string(table) + " add primary key (" + std::string(kKeyColumn) + ")";
}

// Joins names with ", " and leaves them unquoted; an empty list gives an empty string.
std::string ColumnList(std::span<const std::string> columns) {
  std::string list;
  for (const std::string& column : columns) {
    if (!list.empty()) list += ", ";
    list += column;
  }
  return list;
}

std::string CopyFromStdinStatement(std::string_view table, const std::vector<std::string>& columns,
                                   bool freeze) {
  std::string statement =
      "copy " + std::string(table) + " (" + ColumnList(columns) + ") from stdin";
  // PostgreSQL takes FREEZE only when the table was created or truncated in the current
  // transaction.
  if (freeze) statement += " with (freeze)";
  return statement;
}

std::string TruncateStatement(std::string_view table) {
  return "truncate table " + std::string(table);
}

std::string SortMemoryStatement(std::int64_t kibibytes) {
  // "set local" lasts only until the end of the current transaction.
  return "set local maintenance_work_mem = '" + std::to_string(kibibytes) + "kB'";
}

std::string CreateIndexStatement(std::string_view name, std::string_view table,
                                 std::string_view keys, bool unique) {
  return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + std::string(name) +
         " ON " + std::string(table) + " (" + std::string(keys) + ")";
}

std::string AddPrimaryKeyConstraintStatement(std::string_view table, std::string_view name,
                                             std::string_view columns) {
  return "alter table " + std::string(table) + " add constraint " + std::string(name) +
         " primary key (" + std::string(columns) + ")";
}

std::string AddForeignKeyStatement(std::string_view child, std::string_view name,
                                   const std::vector<std::string>& childColumns,
                                   std::string_view parent,
                                   const std::vector<std::string>& parentColumns) {
  return "alter table " + std::string(child) + " add constraint " + std::string(name) +
         " foreign key (" + ColumnList(childColumns) + ") references " + std::string(parent) +
         " (" + ColumnList(parentColumns) + ")";
}

std::string DropConstraintStatement(std::string_view table, std::string_view name) {
  return "alter table " + std::string(table) + " drop constraint " + std::string(name);
}

std::string OrphanCountStatement(std::string_view child,
                                 const std::vector<std::string>& childColumns,
                                 std::string_view parent,
                                 const std::vector<std::string>& parentColumns) {
  std::string present;
  std::string matching;
  // Pairs columns by position up to the shorter list. Child rows with a null in any key column are
  // not counted, since a foreign key does not check them.
  for (std::size_t i = 0; i < childColumns.size() && i < parentColumns.size(); ++i) {
    if (i > 0) {
      present += " and ";
      matching += " and ";
    }
    present += "c." + childColumns[i] + " is not null";
    matching += "p." + parentColumns[i] + " = c." + childColumns[i];
  }
  return "select count(*) from " + std::string(child) + " c where " + present +
         " and not exists (select 1 from " + std::string(parent) + " p where " + matching + ")";
}

}  // namespace varkelo
