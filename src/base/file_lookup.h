// Finding a file whose name may differ in letter case from the name asked for:
// tables come from case-insensitive systems, where DATA.FPT belongs to data.dbf.
#pragma once

#include <optional>
#include <string>

namespace varkelo {

// The path itself when it names a file; otherwise the first entry of its
// folder (in name order) whose name equals the asked name without regard to
// ASCII letter case; empty when there is none.
std::optional<std::string> FindFileIgnoringCase(const std::string& path);

}  // namespace varkelo
