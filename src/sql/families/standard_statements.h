// Statements in the standard form that several families send as they are:
// a family's file names the ones it takes, and spells the others itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/families/migration_forms.h"
#include "sql/families/server_family.h"

namespace varkelo {

// Names or expressions joined by ", ", as a statement lists them.
std::string ColumnList(std::span<const std::string> columns);

std::string StandardCountStatement(std::string_view table);
std::string StandardDeleteAllStatement(std::string_view table);
std::string StandardLastKeyStatement(std::string_view table);
std::string StandardFirstDifferingColumnStatement(std::string_view table, std::int64_t key,
                                                  const std::vector<TStoredColumn>& columns);
std::string StandardCreateIndexStatement(std::string_view name, std::string_view table,
                                         std::string_view keys, bool unique);
std::string StandardAddPrimaryKeyStatement(std::string_view table, std::string_view name,
                                           std::string_view columns);
std::string StandardAddForeignKeyStatement(const TForeignKey& key);
std::string StandardDropConstraintStatement(std::string_view table, std::string_view name);
std::string StandardOrphanCountStatement(const TForeignKey& key);

}  // namespace varkelo
