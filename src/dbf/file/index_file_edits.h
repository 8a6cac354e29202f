// What making and dropping tags share, whatever the index format: checking a
// new tag's name, its entries computed from the records and sorted (a
// distinct tag refusing a duplicate, a unique one keeping the first record of
// a key), an index file opened on its own for edits of its headers under the
// lock of its first page, the table's header linking its production index,
// and a tag's tree built from sorted entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dbf/core/paged_file.h"
#include "dbf/file/tag_definition.h"
#include "dbf/index/index_file.h"

namespace varkelo {

class TDbfFile;

// Raises kBadTagName unless the name is 1 to `longest` letters, digits or _.
void CheckTagName(const std::string& name, std::size_t longest);

// The entries of the records the keys hold, in the order; a distinct definition
// raises the key violation for the first key held twice, a unique one keeps
// the first record of each key.
std::vector<TIndexEntry> SortedEntries(TDbfFile& table, TTagKeys& keys, const TKeyOrder& order,
                                       const TTagDefinition& definition);

class TRawIndexFile : public TPagedFile {
 public:
  // Locks the first page (of `pageBytes`) as the index file's own upkeep does.
  TRawIndexFile(const std::string& path, std::int32_t pageBytes, bool create = false);
  ~TRawIndexFile() override;
  void Put(std::int64_t offset, std::span<const std::uint8_t> bytes);
};

// Header byte 28 set, under the table's header lock, so the production index
// opens with the table.
void LinkProductionIndex(const std::string& tablePath);

// The open index file of that path.
TIndexFile& IndexNamed(TDbfFile& table, const std::string& path);

// Builds the tag's tree from entries computed before, in the index as the table opens it.
void BuildTag(TIndexFile& index, int tag, const std::vector<TIndexEntry>& entries);

}  // namespace varkelo
