// Small indexed dBase IV tables for upkeep and key-order tests: an empty
// table NAME C(10), QTY N(5), BORN D with its production index, each tag's
// root an empty leaf, and tags of a few keys to a page so that a few dozen
// records already split leaves and the root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/mdx_builder.h"
#include "support/temp_folder.h"

namespace varkelo::test {

inline constexpr std::uint16_t kFewKeys = 3;

// A tag with an empty root leaf and at most `maxKeys` keys to a page.
TMdxTag SmallTag(std::string name, std::string expression, std::uint8_t flags = 0,
                 char keyType = 'C', std::uint16_t keyLength = 10,
                 std::uint16_t maxKeys = kFewKeys);

// The table t.dbf with its t.mdx holding the tags; its path.
std::string EmptyIndexedTable(const TTempFolder& folder, const std::vector<TMdxTag>& tags,
                              std::uint8_t languageId = 0x57);

}  // namespace varkelo::test
