// The FOR clause of an index tag as the condition of a partial (or filtered)
// server index. Only what means the same on the
// server maps: terms joined by AND (or .AND.), each either a negated
// DELETED(), which holds for every copied row (deleted records are not
// copied) and so adds nothing, or a field whose column holds numbers compared
// with a number (=, ==, <>, #, !=, <, >, <=, >=). Texts compare otherwise in
// xBase (SET EXACT, trailing blanks) and are left out, as are OR, functions
// and brackets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/source_table.h"
#include "sql/families/server_family.h"

namespace varkelo {

// The condition for the clause over the source's destination columns, empty
// when the clause holds for every copied row; none when it does not map.
// Fields are named as in keys (key_field_lookup.h).
std::optional<std::string> IndexFilterCondition(const TServerFamily& family, TColumnTyping typing,
                                                std::string_view forExpression,
                                                const TSourceTable& source,
                                                const std::vector<std::string>& columnNames = {});

}  // namespace varkelo
