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
#include "transfer/messages/message_catalogue.h"
#include "transfer/migration/migration_plan.h"
#include "transfer/run/run_options.h"

namespace varkelo {

// `settings`: the text forms the plan was made with; `messages`: the
// language of the comments.
std::vector<std::string> MigrationScript(const TMigrationPlan& plan, const TRunOptions& options,
                                         const TFormatSettings& settings,
                                         const TMessageCatalogue& messages);

}  // namespace varkelo
