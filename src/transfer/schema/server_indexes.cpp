// Index tags mapped onto destination columns, and the statements that make them.
#include "transfer/schema/server_indexes.h"

#include <optional>

#include "base/same_text.h"
#include "sql/core/sql_error.h"
#include "sql/families/column_naming.h"
#include "transfer/schema/index_filter.h"
#include "transfer/schema/key_field_lookup.h"

namespace varkelo {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The destination column of a name in a key, quoted as the script quotes it;
// none when no field has it.
std::optional<std::string> ColumnOf(const TServerFamily& family, std::string_view name,
                                    const TDbfTable& source,
                                    const std::vector<std::string>& columnNames) {
  const std::optional<int> field = KeyField(source, name, columnNames);
  if (!field) return std::nullopt;
  return ColumnName(family, KeyColumnName(source, *field, columnNames));
}

// One term of a key joined by "+": a field, or one of the functions whose
// order follows the field's; none when it maps onto no column.
std::optional<TKeyTerm> TermOf(const TServerFamily& family, std::string_view term,
                               const TDbfTable& source,
                               const std::vector<std::string>& columnNames) {
  term = Trim(term);
  const std::size_t open = term.find('(');
  if (open == std::string_view::npos) {
    std::optional<std::string> column = ColumnOf(family, term, source, columnNames);
    if (!column) return std::nullopt;
    return TKeyTerm{std::move(*column), false};
  }
  if (term.back() != ')') return std::nullopt;
  const std::string_view function = Trim(term.substr(0, open));
  std::string_view inside = term.substr(open + 1, term.size() - open - 2);
  const std::size_t comma = inside.find(',');
  const bool withArguments = comma != std::string_view::npos;
  if (withArguments) inside = inside.substr(0, comma);
  std::optional<std::string> column = ColumnOf(family, Trim(inside), source, columnNames);
  if (!column) return std::nullopt;
  if (SameText(function, "STR")) return TKeyTerm{std::move(*column), false};
  if (withArguments) return std::nullopt;
  if (SameText(function, "DTOS")) return TKeyTerm{std::move(*column), false};
  // Bytes that sort as the number does.
  if (SameText(function, "BINTOC")) return TKeyTerm{std::move(*column), false};
  if (SameText(function, "UPPER") || SameText(function, "UPPERCASE"))
    return TKeyTerm{std::move(*column), true};
  return std::nullopt;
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

std::string IndexStatement(const TServerFamily& family, const TServerIndex& index,
                           std::string_view table, bool unique) {
  const std::string statement = family.CreateIndexStatement(index.Name, table, index.Keys, unique);
  return index.Filter.empty() ? statement : statement + " " + index.Filter;
}

}  // namespace

std::optional<std::vector<TKeyTerm>> MapKeyExpression(const TServerFamily& family,
                                                      std::string_view key, const TDbfTable& source,
                                                      const std::vector<std::string>& columnNames) {
  std::vector<TKeyTerm> terms;
  while (true) {
    const std::size_t plus = key.find('+');
    std::optional<TKeyTerm> term = TermOf(family, key.substr(0, plus), source, columnNames);
    if (!term) return std::nullopt;
    terms.push_back(std::move(*term));
    if (plus == std::string_view::npos) return terms;
    key.remove_prefix(plus + 1);
  }
}

TServerIndexPlan PlanServerIndexes(const TServerFamily& family, std::string_view table,
                                   const TDbfTable& source, TColumnTyping typing,
                                   const std::vector<std::string>& columnNames) {
  TServerIndexPlan plan;
  for (const TDbfIndexDef& def : source.IndexDefs()) {
    if (!def.Temporary) continue;
    const std::optional<std::vector<TKeyTerm>> terms =
        MapKeyExpression(family, def.SortField, source, columnNames);
    const std::optional<std::string> filter =
        def.ForExpression.empty()
            ? std::optional<std::string>(std::string())
            : IndexFilterCondition(family, typing, def.ForExpression, source, columnNames);
    // A condition the family has no index for leaves the tag out too.
    const std::optional<std::string> clause =
        filter && !filter->empty() ? family.IndexFilterClause(*filter) : filter;
    if (!terms || !clause) {
      const std::string expression =
          def.ForExpression.empty() ? def.SortField : def.SortField + " FOR " + def.ForExpression;
      plan.Skipped.push_back({def.IndexFile, OneLine(expression)});
      continue;
    }
    TServerIndex index;
    for (const TKeyTerm& term : *terms) {
      if (!index.Keys.empty()) index.Keys += ", ";
      index.Keys += term.UpperCase ? family.UpperCaseKey(term.Column) : term.Column;
      if (def.Has(ixDescending)) index.Keys += " DESC";
    }
    index.Tag = def.IndexFile;
    index.Name = SafeName(std::string(table) + "_" + def.IndexFile);
    index.Filter = *clause;
    index.Statement = IndexStatement(family, index, table, false);
    if (def.Has(ixUnique) || def.Has(ixPrimary)) MakeUniqueIndex(family, index, table);
    plan.Indexes.push_back(std::move(index));
  }
  return plan;
}

void MakeUniqueIndex(const TServerFamily& family, TServerIndex& index, std::string_view table) {
  index.UniqueStatement = IndexStatement(family, index, table, true);
}

std::vector<TMessage> CreateServerIndexes(TSqlConnection& connection,
                                          const TServerIndexPlan& plan) {
  std::vector<TMessage> warnings;
  for (const TServerIndex& index : plan.Indexes) {
    if (!index.UniqueStatement.empty()) {
      try {
        connection.Execute(index.UniqueStatement);
        continue;
      } catch (const ESqlError& e) {
        warnings.push_back({miUniqueIndexMadePlain, {index.Name, e.Message()}});
      }
    }
    connection.Execute(index.Statement);
  }
  return warnings;
}

}  // namespace varkelo
