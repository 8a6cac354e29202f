// The statements every server takes in the standard form.
#include "sql/families/server_family.h"

namespace varkelo {

std::string TServerFamily::BooleanLiteral(bool value) const {
  return QuoteLiteral(value ? "true" : "false");
}

std::string TServerFamily::CountStatement(std::string_view table) const {
  return "select count(*) from " + std::string(table);
}

std::string TServerFamily::DeleteAllStatement(std::string_view table) const {
  return "delete from " + std::string(table);
}

std::string TServerFamily::LastKeyStatement(std::string_view table) const {
  return "select max(" + std::string(kKeyColumn) + ") from " + std::string(table);
}

std::string TServerFamily::FirstDifferingColumnStatement(
    std::string_view table, std::int64_t key, const std::vector<TStoredColumn>& columns) const {
  std::string statement = "select case";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name(columns[i].Name);
    const std::string differs = columns[i].Literal ? name + " is null or not (" + name + " = " +
                                                         std::string(*columns[i].Literal) + ")"
                                                   : name + " is not null";
    statement += " when " + differs + " then " + std::to_string(i + 1);
  }
  return statement + " else 0 end from " + std::string(table) + " where " +
         std::string(kKeyColumn) + " = " + std::to_string(key);
}

std::string TServerFamily::CreateIndexStatement(std::string_view name, std::string_view table,
                                                std::string_view keys, bool unique) const {
  return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + std::string(name) +
         " ON " + std::string(table) + " (" + std::string(keys) + ")";
}

}  // namespace varkelo
