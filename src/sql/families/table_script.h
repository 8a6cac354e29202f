// The CREATE TABLE script of a destination table, in a family's frame
// (TTableFrame).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/families/server_family.h"

namespace varkelo {

// The script as lines: the family's heading, "CREATE TABLE " + table + " (",
// the key column, one line per column definition ("name type"), the primary
// key's own line where the family has one, and ")" (followed by the family's
// table options, where it has some); a comma ends every line
// between the parenthesis but the last. The table name goes in unchanged.
std::vector<std::string> CreateTableScript(const TServerFamily& family, std::string_view table,
                                           const std::vector<std::string>& columns,
                                           TPrimaryKeyTiming timing = pkWithTable);

}  // namespace varkelo
