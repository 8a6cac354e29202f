// Base64 (RFC 4648, with padding) for binary field contents in the tool's output.
#pragma once

#include <string>
#include <string_view>

namespace varkelo {

void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace varkelo
