// A migration's plan as the statements it would send, for a dry run: for
// each table a comment naming its file, its problems and warnings, its
// CREATE TABLE, its primary key (the first of those the data allows: the
// container's key, the unique tags, the key column), its indexes and the
// reading of its verification; then the foreign keys and the column
// defaults. Nothing here reads the server.
#pragma once

#include <string>
#include <vector>

#include "base/format_settings.h"
#include "transfer/migration/migration_options.h"
#include "transfer/migration/migration_plan.h"

namespace varkelo {

// `settings`: the text forms the plan was made with.
std::vector<std::string> MigrationScript(const TMigrationPlan& plan,
                                         const TMigrationOptions& options,
                                         const TFormatSettings& settings);

}  // namespace varkelo
