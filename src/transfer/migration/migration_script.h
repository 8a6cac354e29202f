// A migration's plan as the statements it would send, for a dry run: for
// each table a comment naming its file, its problems and warnings, its
// CREATE TABLE, its primary key (the first of those the data allows: the
// container's key, the unique tags, the key column) and its indexes; then
// the foreign keys and the column defaults. Nothing here reads the server.
#pragma once

#include <string>
#include <vector>

#include "transfer/migration/migration_options.h"
#include "transfer/migration/migration_plan.h"

namespace varkelo {

std::vector<std::string> MigrationScript(const TMigrationPlan& plan,
                                         const TMigrationOptions& options);

}  // namespace varkelo
