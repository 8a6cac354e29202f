// What the index fuzz targets ask of every index file a table opened: each
// tag's definition, selection, key and FOR expressions, and the keys or
// entries of the first leaf reached, each checked against the sizes the file
// declared.
#pragma once

#include "dbf/index/index_file.h"

namespace varkelo::fuzz {

void WalkTags(TIndexFile& index);

}  // namespace varkelo::fuzz
