// Keeping one tag current as records change (TTagUpkeep), the same for every
// format: a record's key goes in when the tag's FOR clause holds for it and
// out when it stops holding; deleted records keep their keys. A unique tag
// holds only the first record (the lowest record number) of each key value:
// another record with that value is simply not in the tag. When the record a
// unique tag holds for a value leaves it, the table's records are read for
// the next one that has it (the tag's reader of records, TRecordReader), so
// the tag stays as a rebuild would write it. A distinct tag refuses a second
// record with a key it holds, with a key violation naming the tag and the
// value; the Check operations tell that before anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "dbf/index/index_tree.h"
#include "dbf/index/tag_keys.h"

namespace varkelo {

inline constexpr char kKeyViolation[] = "Key violation: tag \"%s\" already holds \"%s\".";

enum TUniqueMode { kmNormal = 0, kmUnique = 1, kmDistinct = 2 };

// The table's records, for a unique tag looking for the next record of a key.
struct TRecordReader {
  std::function<std::int32_t()> Count;
  // False when record recNo is not there whole.
  std::function<bool(std::int32_t recNo, std::span<std::uint8_t> record)> Read;
  std::size_t RecordSize = 0;
};

class TTagUpkeep {
 public:
  TTagUpkeep(std::string tagName, TIndexTree& tree, std::unique_ptr<TTagKeys> keys,
             TUniqueMode mode);

  const std::string& TagName() const { return FTagName; }
  TIndexTree& Tree() { return FTree; }
  TTagKeys& Keys() { return *FKeys; }
  TUniqueMode Mode() const { return FMode; }
  void SetRecordReader(const TRecordReader& reader) { FReader = reader; }
  // The record's key, or none when the tag does not hold the record.
  std::optional<std::string> KeyOf(std::span<const std::uint8_t> record);

  // Raise the key violation where a distinct tag would refuse the change.
  void CheckInsert(std::span<const std::uint8_t> record);
  void CheckUpdate(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

  void Insert(std::int32_t recNo, std::span<const std::uint8_t> record);
  void Remove(std::int32_t recNo, std::span<const std::uint8_t> record);
  void Update(std::int32_t recNo, std::span<const std::uint8_t> before,
              std::span<const std::uint8_t> after);

 private:
  void Refuse(std::span<const std::uint8_t> record);
  // A unique tag: the key for that record, unless a record before it holds the key.
  void InsertFirst(std::int32_t recNo, const std::string& key);
  // A unique tag: the key off that record, and onto the next record that has it.
  void RemoveFirst(std::int32_t recNo, const std::string& key);

  std::string FTagName;
  TIndexTree& FTree;
  std::unique_ptr<TTagKeys> FKeys;
  TUniqueMode FMode;
  TRecordReader FReader;
};

}  // namespace varkelo
