// Field names go into every statement as column names, quoted where the
// server needs it (sql/families/column_naming.h), so only what no server
// takes is refused: an empty name, a zero byte, text that is not UTF-8 (the
// names are converted from the table's code page first) and a name longer
// than every server family keeps whole (63 bytes).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/messages/message.h"
#include "transfer/schema/source_fields.h"

namespace varkelo {

bool IsValidFieldName(std::string_view name);

// The first field whose name is refused; none when every name passes.
std::optional<std::string> FindInvalidFieldName(const std::vector<TSourceField>& fields);

// The message of the error dialog, naming the field; bytes outside printable
// ASCII show as \xNN.
TMessage InvalidFieldNameMessage(std::string_view name);

// Raises ETransferError with that message for the first refused name.
void CheckFieldNames(const std::vector<TSourceField>& fields);

}  // namespace varkelo
