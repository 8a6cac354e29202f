// Database container fixtures: the .dbc rows and their .dct property memos.
#include "support/container_builder.h"

#include <algorithm>
#include <fstream>

#include "support/dbf_builder.h"
#include "support/memo_builder.h"

namespace varkelo::test {
namespace {

// Memo blocks are 64 bytes; the first 512 bytes, 8 blocks, come before the first property memo.
constexpr std::uint16_t kBlockLength = 64;
constexpr std::uint32_t kFirstBlock = 512 / kBlockLength;
// A FoxPro memo block starts with its type and length, 4 bytes each.
constexpr std::size_t kMemoBlockHeader = 8;
// Structural index, memo file, database container.
constexpr std::uint8_t kContainerFlags = 0x07;
// Set on the PROPERTY and CODE descriptors.
constexpr std::uint8_t kBinaryFlag = 0x04;

// The id bytes of the property entries written by Entry and TextEntry.
constexpr std::uint8_t kTablePath = 0x01;
constexpr std::uint8_t kDefaultValue = 0x0B;
constexpr std::uint8_t kChildTag = 0x0D;
constexpr std::uint8_t kIndexKind = 0x11;
constexpr std::uint8_t kParentTable = 0x12;
constexpr std::uint8_t kParentTag = 0x13;
constexpr std::uint8_t kPrimaryKeyTag = 0x14;

// Creates or truncates the file and writes the bytes as they are.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TContainerBuilder::TContainerBuilder() {
  // Takes id 1, with parent 1 and no property memo.
  Object("Database", "Database", 1, "");
}

// A row under the database object 1, holding the path entry, then the primary key entry when one
// is given.
std::int32_t TContainerBuilder::Table(const std::string& name, const std::string& path,
                                      const std::string& primaryKeyTag) {
  std::string property = TextEntry(kTablePath, path);
  if (!primaryKeyTag.empty()) property += TextEntry(kPrimaryKeyTag, primaryKeyTag);
  return Object("Table", name, 1, property);
}

std::int32_t TContainerBuilder::Field(std::int32_t table, const std::string& longName,
                                      const std::string& defaultExpression) {
  return Object("Field", longName, table,
                defaultExpression.empty() ? "" : TextEntry(kDefaultValue, defaultExpression));
}

// The entry holds one byte: 1 for a candidate index, 0 otherwise.
std::int32_t TContainerBuilder::Index(std::int32_t table, const std::string& tag, bool candidate) {
  return Object("Index", tag, table, Entry(kIndexKind, std::string(1, candidate ? '\1' : '\0')));
}

std::int32_t TContainerBuilder::Relation(std::int32_t childTable, const std::string& childTag,
                                         const std::string& parentTable,
                                         const std::string& parentTag) {
  // The name uses FNextId, the id this row is about to get, so object 5 is named "Relation 5".
  return Object("Relation", "Relation " + std::to_string(FNextId), childTable,
                TextEntry(kChildTag, childTag) + TextEntry(kParentTable, parentTable) +
                    TextEntry(kParentTag, parentTag));
}

std::int32_t TContainerBuilder::Object(const std::string& type, const std::string& name,
                                       std::int32_t parent, const std::string& property,
                                       bool deleted) {
  FRows.push_back({FNextId, parent, type, name, property, deleted});
  return FNextId++;
}

std::int32_t TContainerBuilder::ObjectSharingProperty(const std::string& type,
                                                      const std::string& name, std::int32_t parent,
                                                      std::int32_t withObject) {
  // No memo of its own; PropertyBlocks gives the row withObject's block, which must belong to a
  // row added earlier or blocks.at throws std::out_of_range.
  FRows.push_back({FNextId, parent, type, name, "", false, withObject});
  return FNextId++;
}

// Leaves FNextId as it is, so the chosen id may repeat one handed out before or after.
void TContainerBuilder::ObjectWithId(std::int32_t id, const std::string& type,
                                     const std::string& name, std::int32_t parent,
                                     const std::string& property) {
  FRows.push_back({id, parent, type, name, property, false});
}

std::string TContainerBuilder::Entry(std::uint8_t id, const std::string& value) {
  // The length counts the 4-byte length, the 2-byte 1 and the id byte: TextEntry with "T" gives
  // "T" and a zero as value, length 9.
  return Le32(static_cast<std::uint32_t>(7 + value.size())) + Le16(1) +
         std::string(1, static_cast<char>(id)) + value;
}

std::string TContainerBuilder::TextEntry(std::uint8_t id, const std::string& text) {
  return Entry(id, text + std::string(1, '\0'));
}

std::vector<std::uint32_t> TContainerBuilder::PropertyBlocks() const {
  std::vector<std::uint32_t> blocks;
  std::uint32_t next = kFirstBlock;
  for (const TRow& row : FRows) {
    // Rows and blocks share indexes, so the found row's position is its block's index; a row
    // sharing one without a memo gets block 0.
    if (row.SharesPropertyOf != 0) {
      const auto shared = std::find_if(FRows.begin(), FRows.end(), [&row](const TRow& other) {
        return other.Id == row.SharesPropertyOf;
      });
      blocks.push_back(blocks.at(static_cast<std::size_t>(shared - FRows.begin())));
      continue;
    }
    if (row.Property.empty()) {
      blocks.push_back(0);
      continue;
    }
    blocks.push_back(next);
    // Each memo takes whole blocks for its 8-byte header and bytes: 100 bytes need (8 + 100 + 63)
    // / 64 = 2 blocks, so memos start at 8 and 10.
    next += static_cast<std::uint32_t>((kMemoBlockHeader + row.Property.size() + kBlockLength - 1) /
                                       kBlockLength);
  }
  // One extra element, the first block past every memo, which DctBytes hands to the memo builder.
  blocks.push_back(next);
  return blocks;
}

std::string TContainerBuilder::DbcBytes() const {
  // TDbfBuilder treats version byte 0x30 as Visual FoxPro, so the header gets the backlink area.
  TDbfBuilder dbc(0x30);
  dbc.LanguageId(0x03)
      .ProductionIndex(kContainerFlags)
      .Field("OBJECTID", 'I', 4)
      .Field("PARENTID", 'I', 4)
      .Field("OBJECTTYPE", 'C', 10)
      .Field("OBJECTNAME", 'C', 128)
      .Field("PROPERTY", 'M', 4, 0, kBinaryFlag)
      .Field("CODE", 'M', 4, 0, kBinaryFlag)
      .Field("RIINFO", 'C', 6)
      .Field("USER", 'M', 4);
  const std::vector<std::uint32_t> blocks = PropertyBlocks();
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    const TRow& row = FRows[i];
    // Values in field order: the PROPERTY block number, zero for CODE and USER, blank RIINFO;
    // Record pads each to its field.
    dbc.Record(
        {Le32(static_cast<std::uint32_t>(row.Id)), Le32(static_cast<std::uint32_t>(row.Parent)),
         row.Type, row.Name, Le32(blocks[i]), Le32(0), "", Le32(0)},
        row.Deleted);
  }
  return dbc.Build();
}

std::string TContainerBuilder::DctBytes() const {
  const std::vector<std::uint32_t> blocks = PropertyBlocks();
  TMemoBuilder memo = TMemoBuilder::FoxPro(blocks.back(), kBlockLength);
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (blocks[i] != 0 && FRows[i].SharesPropertyOf == 0) memo.Fox(blocks[i], FRows[i].Property);
  return memo.Bytes();
}

std::string TContainerBuilder::WriteTo(const std::filesystem::path& folder,
                                       const std::string& name) const {
  const std::filesystem::path dbc = folder / (name + ".dbc");
  WriteFile(dbc, DbcBytes());
  WriteFile(folder / (name + ".dct"), DctBytes());
  return dbc.string();
}

}  // namespace varkelo::test
