#include "delimited/delimited_line.h"

#include <algorithm>
#include <numeric>

#include "delimited/text_lines.h"

namespace varkelo {
namespace {

size_t SkipBlanks(std::string_view line, size_t pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  return pos;
}

size_t FindFrom(std::string_view line, char c, size_t pos) {
  const size_t found = line.find(c, pos);
  return found == std::string_view::npos ? line.size() : found;
}

// The closing quote of a quoted value opened at `open`: a quote followed by the
// delimiter or the end of the line (or, single-line, by CR or LF). Doubled quotes
// are taken as one quote of the value, so that every value this table writes
// reads back whole even when a doubled quote stands right before a delimiter.
size_t FindClosingQuote(std::string_view line, size_t open, const TLineFormat& format) {
  for (size_t i = open + 1; i < line.size(); ++i) {
    if (line[i] != kQuoteChar) continue;
    if (i + 1 == line.size()) return i;
    const char next = line[i + 1];
    if (next == kQuoteChar) {
      ++i;
      continue;
    }
    if (next == format.Delimiter || (!format.MultiLine && (next == '\r' || next == '\n'))) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Each quote is dropped and the character after it taken literally.
std::string Unquote(std::string_view text) {
  std::string value;
  value.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kQuoteChar) {
      if (++i == text.size()) break;
    }
    value += text[i];
  }
  return value;
}

std::string Quote(std::string_view text) {
  std::string quoted(1, kQuoteChar);
  for (const char c : text) {
    if (c == kQuoteChar) quoted += kQuoteChar;
    quoted += c;
  }
  quoted += kQuoteChar;
  return quoted;
}

bool Contains(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}

}  // namespace

std::string DelimitedStoreToBuf(std::string_view line, std::span<const uint16_t> fieldSizes,
                                const TLineFormat& format) {
  const size_t recordSize = std::accumulate(fieldSizes.begin(), fieldSizes.end(), size_t{0});
  std::string image(recordSize, ' ');
  line = line.substr(0, FindFrom(line, '\0', 0));
  size_t pos = 0;
  size_t slot = 0;
  for (const uint16_t size : fieldSizes) {
    pos = SkipBlanks(line, pos);
    if (pos >= line.size()) break;
    std::string quotedValue;
    std::string_view value;
    if (line[pos] == kQuoteChar) {
      const size_t close = FindClosingQuote(line, pos, format);
      const size_t end = close == std::string_view::npos ? line.size() : close;
      quotedValue = Unquote(line.substr(pos + 1, end - pos - 1));
      value = quotedValue;
      pos = close == std::string_view::npos ? line.size()
                                            : FindFrom(line, format.Delimiter, close + 1);
    } else {
      const size_t end = FindFrom(line, format.Delimiter, pos);
      value = line.substr(pos, end - pos);
      pos = end;
    }
    value = value.substr(0, size);
    std::copy(value.begin(), value.end(), image.begin() + static_cast<std::ptrdiff_t>(slot));
    slot += size;
    if (pos < line.size() && line[pos] == format.Delimiter) ++pos;
  }
  return image;
}

std::string DelimitedBufToStore(std::string_view image, std::span<const uint16_t> fieldSizes,
                                const TLineFormat& format) {
  image = image.substr(0, FindFrom(image, '\0', 0));
  std::string line;
  size_t slot = 0;
  for (const uint16_t size : fieldSizes) {
    const std::string_view slotText = slot < image.size() ? image.substr(slot, size) : "";
    slot += size;
    std::string value(TrimText(slotText));
    bool quoted = false;
    const bool hasBreak = Contains(value, '\r') || Contains(value, '\n');
    if (format.MultiLine) {
      quoted = hasBreak;
    } else if (hasBreak) {
      std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
    }
    if (Contains(value, format.Delimiter) || Contains(value, kQuoteChar)) quoted = true;
    line += quoted ? Quote(value) : value;
    line += format.Delimiter;
  }
  while (!line.empty() && line.back() == format.Delimiter) line.pop_back();
  return line;
}

std::vector<std::string> ReadSchemaNames(std::string_view line, char delimiter) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (true) {
    pos = SkipBlanks(line, pos);
    if (pos >= line.size()) break;
    if (line[pos] == kQuoteChar) {
      const size_t close = line.find(kQuoteChar, pos + 1);
      if (close == std::string_view::npos) {
        names.emplace_back(line.substr(pos));
        pos = line.size();
      } else {
        names.emplace_back(line.substr(pos + 1, close - pos - 1));
        pos = FindFrom(line, delimiter, close + 1);
      }
    } else {
      const size_t end = FindFrom(line, delimiter, pos);
      names.emplace_back(line.substr(pos, end - pos));
      pos = end;
    }
    if (pos < line.size() && line[pos] == delimiter) ++pos;
    if (pos >= line.size()) break;
  }
  return names;
}

std::string WriteSchemaLine(const std::vector<std::string>& entries, char delimiter) {
  if (entries.size() == 1 && entries.front().empty()) return Quote("");
  std::string line;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    if (i > 0) line += delimiter;
    const bool needsQuotes = std::any_of(entry.begin(), entry.end(), IsBlank) ||
                             Contains(entry, kQuoteChar) || Contains(entry, delimiter);
    line += needsQuotes ? Quote(entry) : entry;
  }
  return line;
}

}  // namespace varkelo
