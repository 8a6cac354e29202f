// What the formats' tag keys (TTagKeys) share: whether a record is in a tag
// by its FOR clause, and a key as a key violation shows it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dbf/expr/dbf_parser.h"

namespace varkelo {

// True without a clause.
bool ForClauseHolds(TDbfParser* forClause, std::span<const std::uint8_t> record);
// A character key without its trailing blanks.
std::string CharacterKeyText(std::string key);
// A numeric key's value in its shortest exact text.
std::string NumberKeyText(double number);

}  // namespace varkelo
