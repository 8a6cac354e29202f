// The connection profile an import runs with: servers.csv opened the way the
// wizard opens it, but read-only, and the profile chosen by its description
// (the first one when none is named) applied to the connection.
#pragma once

#include <optional>
#include <string>

#include "sql/sql_connection.h"

namespace varkelo::cli {

struct TChosenProfile {
  std::string Description;
  std::string Database;
};

// Raises "Nessuna connessione a database." (naming the file) for a missing or
// empty list, and an error naming the description when no profile has it.
TChosenProfile ApplyChosenProfile(const std::string& serversPath,
                                  const std::optional<std::string>& description,
                                  TSqlConnection& connection);

}  // namespace varkelo::cli
