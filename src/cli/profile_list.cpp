#include "cli/profile_list.h"

#include "base/exceptions.h"
#include "base/same_text.h"
#include "transfer/export/json_text.h"

namespace varkelo::cli {

std::vector<TProfileAssignment> ParseAssignments(const std::vector<std::string>& arguments,
                                                 const TLanguage& language) {
  std::vector<TProfileAssignment> assignments;
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw Exception(language.Text(ctNotKeyValue, {argument}));
    }
    assignments.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
  }
  return assignments;
}

std::string ProfilesJson(TProfileStore& profiles) {
  TDelimitedTable& table = profiles.Table();
  std::string json = "[";
  bool first = true;
  for (table.First(); !table.Eof(); table.Next()) {
    json += first ? "\n  {" : ",\n  {";
    first = false;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TField& field = table.Fields()[i];
      std::string value = field.AsString();
      if (SameText(field.FieldName(), "pass") && !value.empty()) value = "***";
      if (i > 0) json += ", ";
      AppendJsonString(json, field.FieldName());
      json += ": ";
      AppendJsonString(json, value);
    }
    json += '}';
  }
  json += first ? "]\n" : "\n]\n";
  return json;
}

}  // namespace varkelo::cli
