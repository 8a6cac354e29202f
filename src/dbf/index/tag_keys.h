// What a tag's upkeep (TTagUpkeep) asks of a format about one tag's keys
// (TTagKeys): whether a record belongs in the tag (its FOR clause), the key
// of a record in the stored form the tag's pages hold, and the key as a user
// reads it, for messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace varkelo {

class TTagKeys {
 public:
  virtual ~TTagKeys() = default;

  virtual bool Holds(std::span<const std::uint8_t> record) = 0;
  virtual std::string Key(std::span<const std::uint8_t> record) = 0;
  virtual std::string Text(std::span<const std::uint8_t> record) = 0;
};

}  // namespace varkelo
