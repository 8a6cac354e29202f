// Helpers for the delimited table tests: a table set up the way the wizard sets
// up its connection list, and compact text forms of what a table holds.
#pragma once

#include <exception>
#include <string>

#include "delimited/delimited_table.h"

namespace varkelo::test {

// Delimiter ",", first line as schema, a missing file created, named "dbsrv".
inline void ConfigureLikeWizard(TDelimitedTable& table, const std::string& path) {
  table.SetName("dbsrv");
  table.SetFileName(path);
  table.SetFileMustExist(false);
  table.SetDelimiter(',');
  table.SetFirstLineAsSchema(true);
}

// "name:size name:size ..."
inline std::string FieldList(const TDataSet& table) {
  std::string text;
  for (const auto& field : table.Fields()) {
    if (!text.empty()) text += ' ';
    text += field->FieldName() + ":" + std::to_string(field->Size());
  }
  return text;
}

// The current record as "recno:value|value|...", "~" standing for no value.
inline std::string CurrentRow(TDataSet& table) {
  std::string text = std::to_string(table.RecNo()) + ":";
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (i > 0) text += '|';
    const TField& field = table.Fields()[i];
    text += field.IsNull() ? "~" : field.AsString();
  }
  return text;
}

// Every record from the first, separated by blanks; leaves the table at its end.
inline std::string AllRows(TDataSet& table) {
  std::string text;
  for (table.First(); !table.Eof(); table.Next()) {
    if (!text.empty()) text += ' ';
    text += CurrentRow(table);
  }
  return text;
}

// The message the call fails with, or "(no error)".
template <typename TFunction>
std::string ErrorOf(TFunction&& function) {
  try {
    function();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace varkelo::test
