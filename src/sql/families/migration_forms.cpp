// The standard forms of a migration's keys, and reading a column back in the
// form it was sent.
#include "sql/families/migration_forms.h"

#include "sql/core/sql_literal.h"
#include "sql/families/column_naming.h"

namespace varkelo {

namespace {

// Whether a column type as a script declares it ("numeric(10,2)") is of the
// column table's type (its "#" standing for the width, or precision and scale).
bool DeclaresType(std::string_view type, std::string_view declared) {
  const std::size_t mark = type.find('#');
  if (mark == std::string_view::npos) return type == declared;
  const std::string_view before = type.substr(0, mark);
  const std::string_view after = type.substr(mark + 1);
  if (declared.size() <= before.size() + after.size() || !declared.starts_with(before) ||
      !declared.ends_with(after))
    return false;
  const std::string_view width =
      declared.substr(before.size(), declared.size() - before.size() - after.size());
  return width.find_first_not_of("0123456789,") == std::string_view::npos;
}

std::string Literal(std::string_view value) {
  return SingleQuoted(value, bbKept);
}

}  // namespace

std::string TMigrationForms::AddPrimaryKeyStatement(std::string_view table, std::string_view name,
                                                    std::string_view columns) const {
  return "alter table " + std::string(table) + " add constraint " + std::string(name) +
         " primary key (" + std::string(columns) + ")";
}

std::string TMigrationForms::ColumnDefaultStatement(std::string_view table, std::string_view column,
                                                    std::string_view value) const {
  return "alter table " + std::string(table) + " alter column " + std::string(column) +
         " set default " + std::string(value);
}

std::string TMigrationForms::ForeignKeyClause(const TForeignKey& key) const {
  return "constraint " + std::string(key.Name) + " foreign key (" + ColumnList(key.ChildColumns) +
         ") references " + std::string(key.Parent) + " (" + ColumnList(key.ParentColumns) + ")";
}

std::string TMigrationForms::AddForeignKeyStatement(const TForeignKey& key) const {
  return "alter table " + std::string(key.Child) + " add " + ForeignKeyClause(key);
}

std::string TMigrationForms::DropConstraintStatement(std::string_view table,
                                                     std::string_view name) const {
  return "alter table " + std::string(table) + " drop constraint " + std::string(name);
}

std::string TMigrationForms::OrphanCountStatement(const TForeignKey& key) const {
  std::string present;
  std::string matching;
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

std::string TMigrationForms::ReadBackStatement(std::string_view table,
                                               std::span<const std::string> texts) const {
  return "select " + ColumnList(texts) + " from " + std::string(table) + " order by " +
         std::string(kKeyColumn);
}

std::string TMigrationForms::MarkVerifiedStatement(std::string_view table, std::string_view source,
                                                   std::int64_t records, std::string_view checksum,
                                                   std::string_view run) const {
  return "insert into " + std::string(kMigrationStateTable) +
         " (table_name, source, records, checksum, run) values (" + Literal(table) + ", " +
         Literal(source) + ", " + std::to_string(records) + ", " + Literal(checksum) + ", " +
         Literal(run) +
         ") on conflict (table_name) do update set source = excluded.source, records = "
         "excluded.records, checksum = excluded.checksum, run = excluded.run, verified_at = "
         "current_timestamp";
}

std::string TMigrationForms::VerifiedStatement(std::string_view table,
                                               std::string_view source) const {
  return "select records from " + std::string(kMigrationStateTable) +
         " where table_name = " + Literal(table) + " and source = " + Literal(source);
}

std::string TMigrationForms::RunStatement(std::string_view table) const {
  return "select run from " + std::string(kMigrationStateTable) +
         " where table_name = " + Literal(table);
}

std::string TMigrationForms::ForgetStatement(std::string_view table) const {
  return "delete from " + std::string(kMigrationStateTable) +
         " where table_name = " + Literal(table);
}

std::optional<TColumnReading> ColumnReading(const TServerFamily& family,
                                            std::string_view columnType, std::string_view column) {
  if (family.Migration() == nullptr) return std::nullopt;
  for (const TColumnText& text : family.Migration()->ColumnTexts()) {
    if (!DeclaresType(text.ColumnType, columnType)) continue;
    std::string expression;
    std::string_view rest = text.Expression;
    for (std::size_t mark = rest.find('#'); mark != std::string_view::npos; mark = rest.find('#')) {
      expression.append(rest.substr(0, mark)).append(column);
      rest.remove_prefix(mark + 1);
    }
    return TColumnReading{expression.append(rest), text.Spellings};
  }
  return std::nullopt;
}

}  // namespace varkelo
