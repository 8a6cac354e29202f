// What a new index tag is to be (TTagDefinition): its name, key and FOR clause,
// unique or distinct, descending; and the refusals of making and dropping
// tags that every index format shares.
#pragma once

#include <string>

namespace varkelo {

struct TTagDefinition {
  std::string Name;
  std::string Key;
  // Empty when every record is in the tag.
  std::string For;
  bool Unique = false;
  bool Distinct = false;
  bool Descending = false;
};

inline constexpr char kTagExists[] = "The production index already has a tag \"%s\".";
inline constexpr char kNoSuchTag[] = "The production index has no tag \"%s\".";
inline constexpr char kBadTagName[] = "\"%s\" is not a tag name: 1 to %d letters, digits or _.";
inline constexpr char kIndexNotKept[] = "No index is made: %s would not be kept up to date.";

}  // namespace varkelo
