// Keeping one tag current as records change (TTagUpkeep), the same for every
// format: a record's key goes in when the tag's FOR clause holds for it and
// out when it stops holding; deleted records keep their keys. A unique tag
// holds only the first record of each key value: another record with that
// value is simply not in the tag. A distinct tag refuses a second record with
// a key it holds, with a key violation naming the tag and the value; the
// Check operations tell that before anything is written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "dbf/index/index_tree.h"
#include "dbf/index/tag_keys.h"

namespace varkelo {

inline constexpr char kKeyViolation[] = "Key violation: tag \"%s\" already holds \"%s\".";

enum TUniqueMode { kmNormal = 0, kmUnique = 1, kmDistinct = 2 };

class TTagUpkeep {
 public:
  TTagUpkeep(std::string tagName, TIndexTree& tree, std::unique_ptr<TTagKeys> keys,
             TUniqueMode mode);

  const std::string& TagName() const { return FTagName; }
  TIndexTree& Tree() { return FTree; }
  TTagKeys& Keys() { return *FKeys; }
  TUniqueMode Mode() const { return FMode; }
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

  std::string FTagName;
  TIndexTree& FTree;
  std::unique_ptr<TTagKeys> FKeys;
  TUniqueMode FMode;
};

}  // namespace varkelo
