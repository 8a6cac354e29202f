// What the migration's tests against the test server share: running a
// migration over its plan, finding a table's report, and the outcomes as one
// text for failure messages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/destinations.h"
#include "support/pg_server.h"
#include "transfer/migration/migration.h"

namespace varkelo::test {

TSqlSettings SettingsOf(const TPgServer& server);

// Sources moved `jobs` tables at once, with the other options' defaults.
TRunOptions MigrationOptions(const std::vector<std::string>& sources, std::size_t jobs = 2);

// Plans and runs the migration, with ISO format settings.
TMigrationReport Migrate(const TPgServer& server, const TRunOptions& options,
                         const TMigrationEvents& events = {});

// The same into a destination of any family.
TMigrationReport Migrate(const TDestination& destination, const TRunOptions& options,
                         const TMigrationEvents& events = {});

// The report of the table of that name; fails the test when there is none.
const TTableReport& TableReport(const TMigrationReport& report, const std::string& name);

// "table: outcome [error]..." per line.
std::string Outcomes(const TMigrationReport& report);

}  // namespace varkelo::test
