// What a migration moves, found from the sources a user gives: a database
// container (.dbc) brings its tables, a folder every table in it (the tables
// of a container in it through that container), a table file itself. A table
// reached twice (a container's table that lies in a folder given too) is
// moved once, through its container. Relative sources are taken from the
// working folder, and every file is named by its absolute path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dbf/container/database_container.h"

namespace varkelo {

struct TFoundTable {
  // The file's full name; empty when its container's path for it was
  // refused (the container table's Problems say why).
  std::string File;
  // The container that describes it and its table there; none for a free table.
  std::optional<std::size_t> Container;
  std::size_t ContainerTable = 0;
};

struct TMigrationSources {
  std::vector<TDatabaseContainer> Containers;
  // Each container's tables in its order, then the free tables in name order.
  std::vector<TFoundTable> Tables;
};

// Raises ETransferError for a source that is no file or folder, and what
// ReadDatabaseContainer raises for a .dbc that is no container.
TMigrationSources FindMigrationSources(const std::vector<std::string>& sources);

}  // namespace varkelo
