// The file header of a production index (.mdx) as a tag is added or
// dropped: a new file's header (layout, creation date, table name, 1024-byte
// pages, 47 tag slots, language driver), and the tag table, whose entries
// name each tag's header block and link the tags by name in a binary tree
// (the "<" and ">" threads and the backward thread, 1-based tag numbers, 0
// for none), rewritten whole after each change.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace varkelo {

struct TMdxTagEntry {
  std::string Name;
  std::uint32_t HeaderBlock = 0;
  // 0x10 for a key that is one field, 0 for an expression.
  std::uint8_t KeyFormat = 0;
  char KeyType = 'C';
};

inline constexpr std::int32_t kMdxHeaderBytes = 2048;
inline constexpr std::uint32_t kMdxFirstFreeBlock = 4;

// A header for a new, tagless file.
std::string NewMdxHeader(bool dbase7, const std::string& tableName, std::uint8_t languageId);
// Adds an entry behind the tags in use.
void AppendTagEntry(std::span<std::uint8_t> header, const TMdxTagEntry& entry);
// Removes entry `tag` (from 0), moving the later ones up.
void RemoveTagEntry(std::span<std::uint8_t> header, int tag);

}  // namespace varkelo
