// Making and dropping the tags of a FoxPro table's structural compound index
// (.cdx, created beside the table when missing and linked from its header).
// A new tag is written whole before its directory entry points at it: its
// header, then its tree built bottom-up from the sorted keys, then its name
// in the directory, so that a crash leaves at most unused pages. A dropped
// tag leaves the directory; its pages stay unused (the free list is not kept).
#pragma once

#include <string>

#include "dbf/file/tag_definition.h"

namespace varkelo {

inline constexpr char kKeyFormNotWritten[] =
    "No tag is made: the key \"%s\" gives values whose compound index form is not written here.";

void CreateCdxTag(const std::string& tablePath, const TTagDefinition& definition);
void DropCdxTag(const std::string& tablePath, const std::string& name);

}  // namespace varkelo
