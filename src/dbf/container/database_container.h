// A Visual FoxPro database container (.dbc) as a migration needs it: its
// tables in object-id order, each with its file, the long names of its
// fields in field order, their default values, its primary key tag, its
// indexes and the relations in which it is the child.
//
// A container is input like any other file: a table whose path leads outside
// the container's folder or names no file gets a problem and no file, so it
// is never opened; objects that belong to no table and property lists cut
// short are warnings. Nothing in a container makes reading it fail, except a
// file that is no container at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

struct TContainerField {
  // The long name (up to 128 characters) that replaces the descriptor's.
  std::string Name;
  // The default value's expression; empty when there is none.
  std::string DefaultExpression;
};

struct TContainerIndex {
  std::string Tag;
  // A primary or candidate key.
  bool Candidate = false;
};

struct TContainerRelation {
  std::string ChildTag;
  std::string ParentTable;
  std::string ParentTag;
};

struct TContainerTable {
  std::int32_t ObjectId = 0;
  std::string Name;
  // As the container stores it, relative to the container.
  std::string Path;
  // The file's full name; empty when the path was refused or names no file
  // (Problems says which).
  std::string File;
  std::vector<TContainerField> Fields;
  std::string PrimaryKeyTag;
  std::vector<TContainerIndex> Indexes;
  std::vector<TContainerRelation> Relations;
  std::vector<std::string> Problems;

  // A tag the container makes a key: a candidate index, or the primary key.
  bool IsKeyTag(std::string_view tag) const;
  // Asked once the table's file is open, with the count of its fields that
  // are not system fields: the problem when the container's long names do
  // not pair with them one to one.
  std::optional<std::string> FieldCountProblem(int descriptorFieldCount) const;
};

struct TDatabaseContainer {
  std::string FileName;
  // The code page of the names, paths and expressions.
  int CodePage = 0;
  std::vector<TContainerTable> Tables;
  // The names of its views, which hold no data of their own.
  std::vector<std::string> Views;
  std::vector<std::string> Warnings;

  // By name, in any letter case; nullptr when none.
  const TContainerTable* FindTable(std::string_view name) const;
};

// Reads the container read-only, with its .dct memo. Raises what
// ReadContainerRows raises for a file that is no container.
TDatabaseContainer ReadDatabaseContainer(const std::string& fileName);

}  // namespace varkelo
