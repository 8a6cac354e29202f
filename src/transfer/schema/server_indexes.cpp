#include "transfer/schema/server_indexes.h"

#include <optional>

#include "base/ascii_case.h"
#include "base/same_text.h"
#include "sql/core/sql_error.h"
#include "sql/server_statements.h"
#include "transfer/schema/index_filter.h"

namespace varkelo {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The destination column of a field name, quoted as the script quotes it;
// empty when no column has it.
std::optional<std::string> ColumnOf(const TServerFamily& family, std::string_view name,
                                    const TDbfTable& source) {
  for (int i = 0; i < source.FieldDefs().Count(); ++i)
    if (EqualIgnoringAsciiCase(source.FieldDefs()[i].Name(), name))
      return ColumnName(family, source.FieldDefs()[i].Name());
  return std::nullopt;
}

// One term of a key joined by "+": a field, or one of the functions whose
// order follows the field's; empty when it maps onto no column.
std::optional<std::string> TermColumn(const TServerFamily& family, std::string_view term,
                                      const TDbfTable& source) {
  term = Trim(term);
  const std::size_t open = term.find('(');
  if (open == std::string_view::npos) return ColumnOf(family, term, source);
  if (term.back() != ')') return std::nullopt;
  const std::string_view function = Trim(term.substr(0, open));
  std::string_view inside = term.substr(open + 1, term.size() - open - 2);
  const std::size_t comma = inside.find(',');
  const bool withArguments = comma != std::string_view::npos;
  if (withArguments) inside = inside.substr(0, comma);
  const std::optional<std::string> column = ColumnOf(family, Trim(inside), source);
  if (!column) return std::nullopt;
  if (SameText(function, "STR")) return column;
  if (withArguments) return std::nullopt;
  if (SameText(function, "DTOS")) return column;
  // Bytes that sort as the number does.
  if (SameText(function, "BINTOC")) return column;
  if (SameText(function, "UPPER") || SameText(function, "UPPERCASE"))
    return UpperCaseKey(family, *column);
  return std::nullopt;
}

std::optional<std::vector<std::string>> KeyColumns(const TServerFamily& family,
                                                   std::string_view key, const TDbfTable& source) {
  std::vector<std::string> columns;
  while (true) {
    const std::size_t plus = key.find('+');
    const std::optional<std::string> column = TermColumn(family, key.substr(0, plus), source);
    if (!column) return std::nullopt;
    columns.push_back(*column);
    if (plus == std::string_view::npos) return columns;
    key.remove_prefix(plus + 1);
  }
}

std::string SafeName(std::string_view text) {
  std::string name(text);
  for (char& c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
  return name;
}

std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  return line;
}

}  // namespace

TServerIndexPlan PlanServerIndexes(const TServerFamily& family, std::string_view table,
                                   const TDbfTable& source, TColumnTyping typing) {
  TServerIndexPlan plan;
  for (const TDbfIndexDef& def : source.IndexDefs()) {
    if (!def.Temporary) continue;
    const std::optional<std::vector<std::string>> columns =
        KeyColumns(family, def.SortField, source);
    const std::optional<std::string> filter =
        def.ForExpression.empty() ? std::optional<std::string>(std::string())
                                  : IndexFilterCondition(family, typing, def.ForExpression, source);
    if (!columns || !filter) {
      const std::string expression =
          def.ForExpression.empty() ? def.SortField : def.SortField + " FOR " + def.ForExpression;
      plan.Skipped.push_back({def.IndexFile, OneLine(expression)});
      continue;
    }
    std::string list;
    for (const std::string& column : *columns) {
      if (!list.empty()) list += ", ";
      list += column;
      if (def.Has(ixDescending)) list += " DESC";
    }
    TServerIndex index;
    index.Tag = def.IndexFile;
    index.Name = SafeName(std::string(table) + "_" + def.IndexFile);
    const std::string where = filter->empty() ? "" : " " + IndexFilterClause(family, *filter);
    index.Statement = CreateIndexStatement(index.Name, table, list, false) + where;
    if (def.Has(ixUnique) || def.Has(ixPrimary))
      index.UniqueStatement = CreateIndexStatement(index.Name, table, list, true) + where;
    plan.Indexes.push_back(std::move(index));
  }
  return plan;
}

std::vector<std::string> CreateServerIndexes(TSqlConnection& connection,
                                             const TServerIndexPlan& plan) {
  std::vector<std::string> warnings;
  for (const TServerIndex& index : plan.Indexes) {
    if (!index.UniqueStatement.empty()) {
      try {
        connection.Execute(index.UniqueStatement);
        continue;
      } catch (const ESqlError& e) {
        warnings.push_back("unique index " + index.Name + " not created (" + e.what() +
                           "); created a plain index");
      }
    }
    connection.Execute(index.Statement);
  }
  return warnings;
}

}  // namespace varkelo
