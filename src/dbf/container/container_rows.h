// The rows of a database container (.dbc), read straight from the table file
// and its .dct memo: every object that is not deleted, with its id, its
// parent's id, its type, its name and its property memo, in record order.
// The container is opened read-only and is never changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varkelo {

inline constexpr char kNotADatabaseContainer[] =
    "%s is not a database container: it has no %s column of type %s.";

struct TContainerRow {
  std::int32_t ObjectId = 0;
  std::int32_t ParentId = 0;
  // OBJECTTYPE and OBJECTNAME without their trailing blanks, in the
  // container's code page.
  std::string Type;
  std::string Name;
  // The PROPERTY memo as stored.
  std::string Property;
};

struct TContainerRows {
  std::vector<TContainerRow> Rows;
  // The code page the container's names are in.
  int CodePage = 0;
  // What was wrong with the file as a whole (its memo file missing, say).
  std::vector<std::string> Warnings;
};

// Raises the table file's errors for a file that is no table, and EDbfError
// kNotADatabaseContainer for a table without the container's columns.
TContainerRows ReadContainerRows(const std::string& fileName);

}  // namespace varkelo
