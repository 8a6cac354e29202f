#include "transfer/run/run_options.h"

#include <algorithm>
#include <thread>

namespace varkelo {

namespace {

constexpr std::string_view kModeNames[] = {"exact", "batch", "copy"};

}  // namespace

std::optional<TCopyMode> CopyModeOfName(std::string_view name) {
  const auto found = std::find(std::begin(kModeNames), std::end(kModeNames), name);
  if (found == std::end(kModeNames)) return std::nullopt;
  return static_cast<TCopyMode>(found - std::begin(kModeNames));
}

std::string_view CopyModeName(TCopyMode mode) {
  return kModeNames[mode];
}

TRunOptions WindowDefaults() {
  return {.CreateTable = true, .Empty = false, .Mode = cmBatch, .Columns = ctPlain};
}

TRunOptions ImportDefaults() {
  return {.CreateTable = true,
          .Empty = false,
          .Mode = cmBatch,
          .Columns = ctPlain,
          .Indexes = false,
          .MissingMemo = mmError};
}

TRunOptions MigrateDefaults() {
  return {.Empty = false,
          .Mode = cmCopy,
          .Columns = ctTyped,
          .Indexes = true,
          .MissingMemo = mmError,
          .Jobs = std::max(1u, std::thread::hardware_concurrency()),
          .ForeignKeys = true};
}

}  // namespace varkelo
