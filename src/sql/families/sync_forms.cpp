// The standard forms of a sync.
#include "sql/families/sync_forms.h"

#include "sql/families/server_family.h"

namespace varkelo {

std::string TSyncForms::DropStageStatement(std::string_view stage) const {
  return "drop table " + std::string(stage);
}

// The stage keeps its definition and can be filled again, where DropStageStatement removes it.
std::string TSyncForms::EmptyStageStatement(std::string_view stage) const {
  return "delete from " + std::string(stage);
}

// Keys are whole numbers and go in unquoted: {3, 9} gives "delete from t where <key> in (3, 9)".
std::string TSyncForms::DeleteKeysStatement(std::string_view table,
                                            std::span<const std::int64_t> keys) const {
  std::string statement =
      "delete from " + std::string(table) + " where " + std::string(kKeyColumn) + " in (";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) statement += ", ";
    statement += std::to_string(keys[i]);
  }
  return statement + ")";
}

}  // namespace varkelo
