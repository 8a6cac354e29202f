// Finding a table's companion files (memo, index) on a case-sensitive file
// system: a table written on Windows may sit beside "DATA.FPT" while its own
// name is "data.dbf".
#pragma once

#include <optional>
#include <string>

namespace varkelo {

// The name under which the file exists: the path itself, or else the entry of
// its folder whose name differs only in the case of ASCII letters (the first
// in byte order when several do); empty when neither exists.
std::optional<std::string> FindCompanionFile(const std::string& path);

}  // namespace varkelo
