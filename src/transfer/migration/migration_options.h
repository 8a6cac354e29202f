// What a user decides about a migration: what to move, how many tables at
// once, how the rows go, and which of the constraints follow them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "transfer/run/copy_run.h"

namespace varkelo {

struct TMigrationOptions {
  // Database containers (.dbc), folders and table files, as given.
  std::vector<std::string> Sources;
  // Tables loaded at once, each over a connection of its own.
  std::size_t Jobs = 1;
  TCopyMode Mode = cmCopy;
  std::size_t BatchSize = 1000;
  // Columns of each field's own type; off: the wizard's text columns.
  bool Typed = true;
  // Tables that exist already are emptied first.
  bool Empty = false;
  // Server indexes from the index tags.
  bool Indexes = true;
  // Foreign keys from the container's relations.
  bool ForeignKeys = true;
  // Deleted records too, with a boolean column telling which.
  bool IncludeDeleted = false;
  // Goes on with an earlier migration of the same sources.
  bool Resume = false;
  // The first table that fails stops the others.
  bool FailFast = false;
};

}  // namespace varkelo
