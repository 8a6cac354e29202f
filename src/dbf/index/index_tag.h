// Readers of one entry of a production index's tag table (TIndexTag), in the
// dBase IV layout (TMdx4Tag, 11-character names) and the dBase 7 layout
// (TMdx7Tag, 33-character names). An entry is read from a copy of the file
// header and only where it lies inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace varkelo {

class TIndexTag {
 public:
  virtual ~TIndexTag() = default;

  // Bytes an entry of this layout needs, from its header block to its key type.
  std::size_t EntryBytes() const { return FKeyTypeAt + 1; }
  // False when the entry at `offset` does not lie inside the header.
  bool Read(std::span<const std::uint8_t> header, std::size_t offset);

  std::int32_t HeaderPageNo() const { return FHeaderPageNo; }
  // Up to its first 0 byte.
  const std::string& TagName() const { return FTagName; }

 protected:
  // An entry holds its header block, its name, its key format, three tag
  // links, a reserved byte and its key type, in this order.
  TIndexTag(std::size_t nameSize, std::size_t keyFormatAt)
      : FNameSize(nameSize), FKeyTypeAt(keyFormatAt + 5) {}

 private:
  std::size_t FNameSize;
  std::size_t FKeyTypeAt;
  std::int32_t FHeaderPageNo = 0;
  std::string FTagName;
};

class TMdx4Tag : public TIndexTag {
 public:
  TMdx4Tag() : TIndexTag(11, 15) {}
};

class TMdx7Tag : public TIndexTag {
 public:
  TMdx7Tag() : TIndexTag(33, 37) {}
};

}  // namespace varkelo
