// Field names go into every statement exactly as the table reports them, so
// only names made of letters, digits and underscores are let through.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/source_fields.h"

namespace varkelo {

// ASCII letters, digits and '_', at least one of them.
bool IsValidFieldName(std::string_view name);

// The first field whose name is refused; none when every name passes.
std::optional<std::string> FindInvalidFieldName(const std::vector<TSourceField>& fields);

// The text of the error dialog, naming the field; bytes outside printable
// ASCII show as \xNN.
std::string InvalidFieldNameMessage(std::string_view name);

// Raises ETransferError with that text for the first refused name.
void CheckFieldNames(const std::vector<TSourceField>& fields);

}  // namespace varkelo
