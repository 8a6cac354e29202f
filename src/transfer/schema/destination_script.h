// The CREATE TABLE statement that the run executes first when the user asked
// for the destination table to be created, in the form of the server kind's
// family (sql/families/server_family.h): the family's heading line, "CREATE TABLE T (",
// the key column, one line per field, the family's primary key line, ")".
//
// Plain columns (the wizard's) take every text form the run sends for the
// field's kind, character fields with their length; typed columns are the
// field's own type, numbers kept as decimal digits by their digits (exact
// ones as exact decimals or integers wide enough, a float's as floats). Which type each kind gets
// in each family is the family table's; the width a column declares is the field's size or, in a
// family that sizes columns by text forms, the kind's longest text form in the run's format
// settings. Column names are quoted where the family needs it; fields' names must be UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_settings.h"
#include "sql/families/server_family.h"
#include "transfer/schema/source_fields.h"

namespace varkelo {

// The column that tells, for a run that sends deleted records too, whether a
// record was flagged deleted: boolean whatever the typing.
inline constexpr std::string_view kDeletedColumn = "deleted";

// The column type of one field, as the script declares it.
std::string DestinationColumnType(const TServerFamily& family, const TSourceField& field,
                                  const TFormatSettings& settings, TColumnTyping typing);

// The lines of the script; none for a server kind no family has. The table
// name goes in unchanged. The settings are those the run's text forms follow.
// pkAfterLoad leaves the primary key out, for the copy mode to add it after
// the load. `deletedColumn` adds kDeletedColumn after the fields.
std::optional<std::vector<std::string>> BuildDestinationScript(
    std::string_view serverKind, std::string_view table, const std::vector<TSourceField>& fields,
    const TFormatSettings& settings, TColumnTyping typing = ctPlain,
    TPrimaryKeyTiming timing = pkWithTable, bool deletedColumn = false);

}  // namespace varkelo
