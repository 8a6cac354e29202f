// Column names as a family's statements take them, and as its catalogue
// keeps them, from the family's quoting (TNameQuoting); and lists of them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sql/families/server_family.h"

namespace varkelo {

// A column name as the family's statements take it: unchanged when it is a
// plain identifier (an ASCII letter or '_', then letters, digits and '_')
// that is no reserved word of the server; otherwise quoted, each closing
// mark doubled, with its ASCII letters in lower case where the server folds
// unquoted names so (the name the server gives an unquoted column). The name
// is UTF-8.
std::string ColumnName(const TServerFamily& family, std::string_view name);

// A column's name as the server's catalogue keeps it: in lower case where
// the family quotes names so, else unchanged.
std::string CatalogColumnName(const TServerFamily& family, std::string_view name);

// A name as ColumnName gives it (quoted or not) as the catalogue keeps it.
std::string CatalogNameOfQuoted(const TServerFamily& family, std::string_view quoted);

// Names or expressions joined by ", ", as a statement lists them.
std::string ColumnList(std::span<const std::string> columns);

}  // namespace varkelo
