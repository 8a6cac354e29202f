// The fields that index keys and FOR clauses name. A table of a database
// container names its fields there by the container's long names, which its
// columns take too; any table may name them by its own descriptor names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/source_table.h"

namespace varkelo {

// The destination column's name (unquoted) of field definition `field`:
// `columnNames[field]` where given, else the field's own name.
std::string KeyColumnName(const TSourceTable& source, int field,
                          const std::vector<std::string>& columnNames);

// The field definition a key names: a column's name first, then a field's
// own, in any ASCII letter case; none when no field has it.
std::optional<int> KeyField(const TSourceTable& source, std::string_view name,
                            const std::vector<std::string>& columnNames);

}  // namespace varkelo
