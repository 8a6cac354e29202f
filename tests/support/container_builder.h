// Builds Visual FoxPro database containers byte by byte for tests: the .dbc
// table with the container's columns (OBJECTID, PARENTID, OBJECTTYPE,
// OBJECTNAME, PROPERTY, CODE, RIINFO, USER) and its .dct memo holding each
// object's property list. Objects are tables, fields, indexes and relations
// with their usual properties, or any row with raw property bytes, deleted
// rows included, for damaged containers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varkelo::test {

class TContainerBuilder {
 public:
  // Starts with the Database object (id 1); the next objects count from 2.
  TContainerBuilder();

  // Each returns the new object's id.
  std::int32_t Table(const std::string& name, const std::string& path,
                     const std::string& primaryKeyTag = "");
  std::int32_t Field(std::int32_t table, const std::string& longName,
                     const std::string& defaultExpression = "");
  std::int32_t Index(std::int32_t table, const std::string& tag, bool candidate);
  std::int32_t Relation(std::int32_t childTable, const std::string& childTag,
                        const std::string& parentTable, const std::string& parentTag);
  // Any row, with the property memo as given (empty: no memo).
  std::int32_t Object(const std::string& type, const std::string& name, std::int32_t parent,
                      const std::string& property, bool deleted = false);
  // A row whose PROPERTY points at the memo of an earlier object.
  std::int32_t ObjectSharingProperty(const std::string& type, const std::string& name,
                                     std::int32_t parent, std::int32_t withObject);
  // The same, with the object id chosen.
  void ObjectWithId(std::int32_t id, const std::string& type, const std::string& name,
                    std::int32_t parent, const std::string& property);

  // One property entry: length (header included), 1, id, value.
  static std::string Entry(std::uint8_t id, const std::string& value);
  // A text entry: the value and its zero byte.
  static std::string TextEntry(std::uint8_t id, const std::string& text);

  // The .dbc table and its .dct memo.
  std::string DbcBytes() const;
  std::string DctBytes() const;
  // Writes <name>.dbc and <name>.dct into the folder; returns the .dbc's full name.
  std::string WriteTo(const std::filesystem::path& folder, const std::string& name) const;

 private:
  struct TRow {
    std::int32_t Id;
    std::int32_t Parent;
    std::string Type;
    std::string Name;
    std::string Property;
    bool Deleted;
    // The object whose memo block this row points at; 0: its own.
    std::int32_t SharesPropertyOf = 0;
  };
  // The memo block of each row's property (0 for none), the blocks laid out
  // one memo after another behind the memo header.
  std::vector<std::uint32_t> PropertyBlocks() const;

  std::vector<TRow> FRows;
  std::int32_t FNextId = 1;
};

}  // namespace varkelo::test
