// The destination column of a field, from the family's column table
// (TColumnTypes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/field_def.h"
#include "sql/families/server_family.h"

namespace varkelo {

// The column type of a field of `kind`: the "#" of the family's type replaced
// by `width`, or the family's unbounded text when there is no width or the
// family cannot declare one that wide.
std::string ColumnType(const TServerFamily& family, TFieldType kind, TColumnTyping typing,
                       std::optional<std::int32_t> width);

// The typed column of a number kept as decimal digits. Exact digits with a
// scale are the family's exact decimal of their width and scale; without
// one, its integer up to 9 digits, its large integer up to 18 and its exact
// decimal of their width beyond. The digits of a float are its float.
std::string DigitsColumnType(const TServerFamily& family, const TDecimalDigits& digits);

// Whether the column of a field of `kind` holds numbers, which compare as
// numbers (rather than as their text forms).
bool ColumnHoldsNumbers(const TServerFamily& family, TFieldType kind, TColumnTyping typing);

}  // namespace varkelo
