// A database container's default value for a column, as the server's: a
// literal of the column's kind ("text", 'text' or [text] for text columns;
// numbers, .T./.F. and {^yyyy-mm-dd[ hh:mm[:ss]]} for typed columns of those
// kinds), or the moment of the insert (DATE() for a date column, DATETIME()
// for a date-time one). Every other expression stays the container's: the
// server has no way to evaluate it, and the migration lists it instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/kinds/field_type.h"
#include "sql/families/server_family.h"

namespace varkelo {

// The default as the server's column default takes it (a quoted literal, or
// the family's current timestamp); none when the expression does not map.
// Text in the expression is in `codePage`.
std::optional<std::string> ServerDefault(std::string_view expression, TFieldType kind,
                                         TColumnTyping typing, const TServerFamily& family,
                                         int codePage);

}  // namespace varkelo
