#include "transfer/export/csv_text.h"

namespace varkelo {

void AppendCsvField(std::string& out, std::string_view text, bool quoteEmpty) {
  const bool quoted = (text.empty() && quoteEmpty) ||
                      text.find_first_of(std::string_view(",\"\r\n", 4)) != std::string_view::npos;
  if (!quoted) {
    out.append(text);
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace varkelo
