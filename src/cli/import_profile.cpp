#include "cli/import_profile.h"

#include <filesystem>

#include "base/exceptions.h"
#include "delimited/delimited_table.h"
#include "transfer/profile_application.h"

namespace varkelo::cli {

TChosenProfile ApplyChosenProfile(const std::string& serversPath,
                                  const std::optional<std::string>& description,
                                  TSqlConnection& connection) {
  const std::string noProfile = serversPath + ": Nessuna connessione a database.";
  std::error_code probe;
  if (!std::filesystem::exists(serversPath, probe)) throw Exception(noProfile);
  TDelimitedTable profiles;
  profiles.SetName(serversPath);
  profiles.SetFileName(serversPath);
  profiles.SetDelimiter(',');
  profiles.SetFirstLineAsSchema(true);
  profiles.SetAllowMultiLine(false);
  profiles.SetReadOnly(true);
  profiles.Open();
  if (profiles.RecordCount() <= 0) throw Exception(noProfile);
  if (description) {
    while (!profiles.Eof() && profiles.FieldByName("descr").AsString() != *description)
      profiles.Next();
    if (profiles.Eof())
      throw Exception(serversPath + ": nessun profilo con descrizione \"" + *description + "\"");
  }
  ApplyProfile(profiles, connection);
  return {profiles.FieldByName("descr").AsString(), profiles.FieldByName("database").AsString()};
}

}  // namespace varkelo::cli
