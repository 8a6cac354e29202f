// Quoting column names where the server needs it.
#include "sql/families/column_naming.h"

#include <algorithm>

#include "base/ascii_case.h"

namespace varkelo {

namespace {

bool IsPlainIdentifier(std::string_view name) {
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (name.empty() || !letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&letter](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

std::string ColumnName(const TServerFamily& family, std::string_view name) {
  const TNameQuoting& quoting = family.NameQuoting();
  const std::string lower = AsciiLowerCase(name);
  const bool reserved = std::find(quoting.ReservedWords.begin(), quoting.ReservedWords.end(),
                                  lower) != quoting.ReservedWords.end();
  if (IsPlainIdentifier(name) && !reserved) return std::string(name);
  std::string quoted(1, quoting.Open);
  for (const char c : quoting.InLowerCase ? std::string_view(lower) : name) {
    quoted += c;
    if (c == quoting.Close) quoted += quoting.Close;
  }
  quoted += quoting.Close;
  return quoted;
}

std::string CatalogColumnName(const TServerFamily& family, std::string_view name) {
  return family.NameQuoting().InLowerCase ? AsciiLowerCase(name) : std::string(name);
}

std::string CatalogNameOfQuoted(const TServerFamily& family, std::string_view quoted) {
  const TNameQuoting& quoting = family.NameQuoting();
  if (quoted.size() < 2 || quoted.front() != quoting.Open || quoted.back() != quoting.Close)
    return CatalogColumnName(family, quoted);
  std::string name;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    name += quoted[i];
    if (quoted[i] == quoting.Close) ++i;
  }
  return name;
}

std::string ColumnList(std::span<const std::string> columns) {
  std::string list;
  for (const std::string& column : columns) {
    if (!list.empty()) list += ", ";
    list += column;
  }
  return list;
}

}  // namespace varkelo
