/*
 * Checks and rebuilds index tags against the table's records. Walk lists a tag's entries in key
 * order, and ComputedEntries reads every record once, under a TPassOverRecords read-ahead, for the
 * entries the tag should hold. CheckIndexFile compares the two for each tag the file keeps and
 * stops at the first wrong one; RebuildIndexFile replaces each such tree with the computed
 * entries.
 */
#include "dbf/file/index_check.h"

#include <algorithm>
#include <iterator>

#include "dbf/file/dbf_file.h"
#include "dbf/index/index_tree_cursor.h"

namespace varkelo {

namespace {

constexpr char kOutOfOrder[] = "keys out of order";

std::vector<TIndexEntry> Walk(TIndexTree& tree) {
  std::vector<TIndexEntry> entries;
  TIndexTreeCursor cursor(tree);
  for (bool more = cursor.First(); more; more = cursor.Next()) entries.push_back(cursor.Current());
  return entries;
}

// Record number first, then key, so both lists can be matched by a set difference whatever order
// equal keys have in the tree.
bool ByRecord(const TIndexEntry& a, const TIndexEntry& b) {
  return a.RecNo != b.RecNo ? a.RecNo < b.RecNo : a.Key < b.Key;
}

}  // namespace

TPassOverRecords::TPassOverRecords(TDbfFile& table) : FTable(table) {
  // 1 << 20 is 1,048,576 bytes; the destructor sets the read-ahead back to 0 when the pass ends.
  FTable.SetReadAhead(1 << 20);
}

TPassOverRecords::~TPassOverRecords() {
  FTable.SetReadAhead(0);
}

std::vector<TIndexEntry> ComputedEntries(TDbfFile& table, TTagUpkeep& upkeep, bool unique) {
  const TPassOverRecords pass(table);
  std::vector<TIndexEntry> entries;
  std::vector<std::uint8_t> record(static_cast<std::size_t>(table.RecordSize()));
  const std::int32_t count = table.RecordCount();
  for (std::int32_t recNo = 1; recNo <= count; ++recNo) {
    // A record that cannot be read is left out, and so is one for which KeyOf gives no key.
    if (!table.ReadWholeRecord(recNo, record.data())) continue;
    if (auto key = upkeep.KeyOf(record))
      entries.push_back({std::move(*key), static_cast<std::uint32_t>(recNo), 0});
  }
  const TKeyOrder& order = upkeep.Tree().Order();
  // Read in record order: a stable sort by key leaves equal keys by record number.
  std::stable_sort(entries.begin(), entries.end(), [&](const TIndexEntry& a, const TIndexEntry& b) {
    return order.Keys(a.Key, b.Key) < 0;
  });
  // std::unique keeps the first of each run of equal keys, which after the stable sort is the
  // lowest record: records 3 and 7 with one key leave record 3.
  if (unique)
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [&](const TIndexEntry& a, const TIndexEntry& b) {
                                return order.Keys(a.Key, b.Key) == 0;
                              }),
                  entries.end());
  return entries;
}

TIndexCheckResult CheckIndexFile(TDbfFile& table, TIndexFile& index) {
  for (int tag = 0; tag < index.TagCount(); ++tag) {
    TTagUpkeep* upkeep = index.Upkeep(tag);
    if (upkeep == nullptr) continue;
    const TKeyOrder& order = upkeep->Tree().Order();
    std::vector<TIndexEntry> actual;
    index.BeginUpdate();
    // A walk error ends the update and is reported with record 0 and the error's text.
    try {
      actual = Walk(upkeep->Tree());
    } catch (const EDbfError& e) {
      index.EndUpdate();
      return {false, upkeep->TagName(), 0, e.what()};
    }
    index.EndUpdate();
    // The later entry of the first pair out of order is the record named.
    for (std::size_t i = 1; i < actual.size(); ++i)
      if (order.Keys(actual[i - 1].Key, actual[i].Key) > 0)
        return {false, upkeep->TagName(), static_cast<std::int32_t>(actual[i].RecNo), kOutOfOrder};
    // With the keys in order, the tag is right when it holds exactly the
    // computed entries: equal keys need not go by record number. The record
    // named is the first whose entry is missing, extra or with another key.
    std::vector<TIndexEntry> expected = ComputedEntries(table, *upkeep, upkeep->Mode() == kmUnique);
    std::sort(actual.begin(), actual.end(), ByRecord);
    std::sort(expected.begin(), expected.end(), ByRecord);
    std::vector<TIndexEntry> differing;
    std::set_symmetric_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                                  std::back_inserter(differing), ByRecord);
    if (differing.empty()) continue;
    // The difference comes out in ByRecord order, so its front is the lowest record that differs:
    // expected (5, "A") and found (5, "B") both land in it, naming record 5.
    const std::uint32_t recNo = differing.front().RecNo;
    return {false, upkeep->TagName(), static_cast<std::int32_t>(recNo), ""};
  }
  return {};
}

void RebuildIndexFile(TDbfFile& table, TIndexFile& index) {
  index.BeginUpdate();
  try {
    // All tags are replaced inside one update, which is ended on every path before an error is
    // rethrown.
    for (int tag = 0; tag < index.TagCount(); ++tag) {
      TTagUpkeep* upkeep = index.Upkeep(tag);
      if (upkeep == nullptr) continue;
      upkeep->Tree().Replace(ComputedEntries(table, *upkeep, upkeep->Mode() == kmUnique));
    }
  } catch (...) {
    index.EndUpdate();
    throw;
  }
  index.EndUpdate();
}

}  // namespace varkelo
