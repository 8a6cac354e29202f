#include "codepage/code_page_name.h"

#include <charconv>
#include <string>

#include "base/ascii_case.h"

namespace varkelo {

namespace {

// Windows' numbers of the ISO 8859 parts are 28590 + the part.
constexpr int kIso8859Base = 28590;

std::optional<int> Number(std::string_view digits) {
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value <= 0)
    return std::nullopt;
  return value;
}

// "8859-5", "88595", "8859_5": the part of ISO 8859.
std::optional<int> Iso8859Part(std::string_view text) {
  if (!text.starts_with("8859")) return std::nullopt;
  text.remove_prefix(4);
  if (!text.empty() && (text.front() == '-' || text.front() == '_')) text.remove_prefix(1);
  const std::optional<int> part = Number(text);
  if (!part || *part > 16) return std::nullopt;
  return kIso8859Base + *part;
}

}  // namespace

std::optional<int> CodePageFromName(std::string_view name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  std::string text = AsciiUpperCase(name);
  if (text == "UTF-8" || text == "UTF8") return 65001;
  if (text == "LATIN1" || text == "LATIN-1") return kIso8859Base + 1;
  for (const std::string_view prefix : {"ISO-", "ISO_", "ISO"})
    if (text.starts_with(prefix)) return Iso8859Part(std::string_view(text).substr(prefix.size()));
  if (const std::optional<int> part = Iso8859Part(text)) return part;
  for (const std::string_view prefix : {"ANSI ", "ANSI_", "OEM ", "CP", "WINDOWS-", "IBM"}) {
    if (text.starts_with(prefix)) {
      text.erase(0, prefix.size());
      break;
    }
  }
  return Number(text);
}

}  // namespace varkelo
