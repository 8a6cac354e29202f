/*
 * Helpers that making and dropping tags share: a tag-name check, a new tag's sorted entries, a raw
 * page file for editing an index's headers, the table header's production-index byte, finding an
 * open index by path, and building a tag's tree. Writes reset the file's error before and check it
 * after, so each raises only its own failure.
 */
#include "dbf/file/index_file_edits.h"

#include <algorithm>

#include "base/exceptions.h"
#include "base/same_text.h"
#include "data/kinds/messages.h"
#include "dbf/file/dbf_file.h"
#include "dbf/file/dbf_header_layout.h"
#include "dbf/file/index_check.h"

namespace varkelo {

void CheckTagName(const std::string& name, std::size_t longest) {
  const bool fits =
      !name.empty() && name.size() <= longest && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
      });
  if (!fits) throw EDbfError(FormatMessage(kBadTagName, {name, std::to_string(longest)}));
}

std::vector<TIndexEntry> SortedEntries(TDbfFile& table, TTagKeys& keys, const TKeyOrder& order,
                                       const TTagDefinition& definition) {
  std::vector<TIndexEntry> entries;
  const TPassOverRecords pass(table);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(table.RecordSize()));
  const std::int32_t count = table.RecordCount();
  for (std::int32_t recNo = 1; recNo <= count; ++recNo)
    if (table.ReadWholeRecord(recNo, record.data()) && keys.Holds(record))
      entries.push_back({keys.Key(record), static_cast<std::uint32_t>(recNo), 0});
  // Read in record order: a stable sort by key leaves equal keys by record number.
  std::stable_sort(entries.begin(), entries.end(), [&](const TIndexEntry& a, const TIndexEntry& b) {
    return order.Keys(a.Key, b.Key) < 0;
  });
  auto sameKey = [&](const TIndexEntry& a, const TIndexEntry& b) {
    return order.Keys(a.Key, b.Key) == 0;
  };
  if (definition.Distinct) {
    // After the sort equal keys lie side by side, so the first adjacent pair is the first
    // duplicate in key order; its first record is read again into the buffer to show the key's
    // text.
    const auto twice = std::adjacent_find(entries.begin(), entries.end(), sameKey);
    if (twice != entries.end()) {
      table.ReadWholeRecord(static_cast<std::int32_t>(twice->RecNo), record.data());
      throw EDbfError(FormatMessage(kKeyViolation, {definition.Name, keys.Text(record)}));
    }
  } else if (definition.Unique) {
    entries.erase(std::unique(entries.begin(), entries.end(), sameKey), entries.end());
  }
  return entries;
}

TRawIndexFile::TRawIndexFile(const std::string& path, std::int32_t pageBytes, bool create) {
  SetFileName(path);
  SetMode(create ? pfReadWriteCreate : pfReadWriteOpen);
  SetPageOffsetByHeader(false);
  SetVirtualLocks(false);
  OpenFile();
  SetRecordSize(pageBytes);
  // The lock on page 0 is kept for the object's life and released by the destructor; failing to
  // get it raises an error.
  if (!LockPage(0, true)) throw EDbfError("Index file \"" + path + "\" is locked.");
}

TRawIndexFile::~TRawIndexFile() {
  UnlockPage(0);
}

void TRawIndexFile::Put(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  ResetError();
  WriteBlock(bytes.data(), bytes.size(), offset);
  CheckWriteError();
}

void LinkProductionIndex(const std::string& tablePath) {
  TPagedFile file;
  file.SetFileName(tablePath);
  file.SetMode(pfReadWriteOpen);
  file.OpenFile();
  if (!file.LockPage(0, true)) throw EDbfError("Table header locked.");
  // Visual FoxPro keeps other flags in the byte (a memo file, a container).
  std::uint8_t flags = 0;
  // Only bit 0 is added; the other bits read from the byte are written back unchanged.
  file.ReadBlock(&flags, 1, kProductionIndexAt);
  flags |= 1;
  file.ResetError();
  file.WriteBlock(&flags, 1, kProductionIndexAt);
  // The header is unlocked before the write's error is raised, so a failed write does not leave
  // the lock held.
  file.UnlockPage(0);
  file.CheckWriteError();
}

TIndexFile& IndexNamed(TDbfFile& table, const std::string& path) {
  for (const auto& index : table.IndexFiles())
    if (SameText(index->FileName(), path)) return *index;
  throw EDbfError("Index file \"" + path + "\" could not be opened.");
}

void BuildTag(TIndexFile& index, int tag, const std::vector<TIndexEntry>& entries) {
  TTagUpkeep* upkeep = index.Upkeep(tag);
  // A tag the index file cannot keep raises the file's own reason; otherwise the build runs inside
  // an update that is ended on every path.
  if (upkeep == nullptr) throw EDbfError(index.NotUpdatableReason());
  index.BeginUpdate();
  try {
    upkeep->Tree().Build(entries);
  } catch (...) {
    index.EndUpdate();
    throw;
  }
  index.EndUpdate();
}

}  // namespace varkelo
