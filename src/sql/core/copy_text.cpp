// Escaping values into COPY text and reading rows of it back.
#include "sql/core/copy_text.h"

#include <cstdint>
#include <cstring>

namespace varkelo {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether any byte of the word is a backslash or a control character (zero
// included). It may also say so for a byte just after one of those, never
// miss one.
bool MayNeedEscape(std::uint64_t word) {
  const std::uint64_t backslashes = word ^ (kOnes * '\\');
  return ((((backslashes - kOnes) & ~backslashes) | ((word - kOnes * 0x20) & ~word)) & kHighBits) !=
         0;
}

bool NeedsEscape(char c) {
  return c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// The first byte from `from` on that needs an escape, or the size. Eight
// bytes are tested at a time; the tail as the last eight bytes of the value,
// when it has that many.
std::size_t NextEscapeCandidate(std::string_view value, std::size_t from) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  const char* const data = value.data();
  const std::size_t size = value.size();
  std::size_t at = from;
  while (at + kWord <= size && !MayNeedEscape(LoadWord(data + at))) at += kWord;
  if (at < size && at + kWord > size && size >= kWord &&
      !MayNeedEscape(LoadWord(data + size - kWord)))
    return size;
  for (; at < size; ++at) {
    if (NeedsEscape(data[at])) return at;
  }
  return size;
}

}  // namespace

bool AppendCopyField(std::string& out, std::string_view value) {
  const std::size_t start = out.size();
  std::size_t from = 0;
  for (std::size_t at = NextEscapeCandidate(value, 0); at < value.size();
       at = NextEscapeCandidate(value, at + 1)) {
    std::string_view escape;
    switch (value[at]) {
      case '\\':
        escape = "\\\\";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\0':
        out.resize(start);
        return false;
      default:
        continue;
    }
    out.append(value.substr(from, at - from));
    out += escape;
    from = at + 1;
  }
  out.append(value.substr(from));
  return true;
}

bool IsPlainCopyText(std::string_view bytes) {
  // A short text byte by byte; a longer one eight bytes at a time, the last
  // eight overlapping the ones before. High bits mark bytes outside ASCII (and
  // a 0x7F, counted with them): the test is exact for all eight bytes.
  if (bytes.size() < sizeof(std::uint64_t)) {
    for (const char c : bytes)
      if (static_cast<unsigned char>(c) >= 0x7F || NeedsEscape(c)) return false;
    return true;
  }
  const auto special = [](std::uint64_t word) {
    return (((word | (word + kOnes)) & kHighBits) != 0) || MayNeedEscape(word);
  };
  for (std::size_t at = 0; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t))
    if (special(LoadWord(bytes.data() + at))) return false;
  return !special(LoadWord(bytes.data() + bytes.size() - sizeof(std::uint64_t)));
}

void AppendCopyHexBytes(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t start = out.size();
  out.resize(start + 3 + bytes.size() * 2);
  char* p = out.data() + start;
  *p++ = '\\';
  *p++ = '\\';
  *p++ = 'x';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    *p++ = kHex[byte >> 4];
    *p++ = kHex[byte & 0x0F];
  }
}

bool UnescapeCopyField(std::string_view field, std::string& value) {
  value.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      value += field[i];
      continue;
    }
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\':
        value += '\\';
        break;
      case 't':
        value += '\t';
        break;
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 'b':
        value += '\b';
        break;
      case 'f':
        value += '\f';
        break;
      case 'v':
        value += '\v';
        break;
      default:
        return false;
    }
  }
  return true;
}

bool SplitCopyRow(std::string_view row, std::vector<std::optional<std::string>>& values) {
  values.clear();
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = std::min(row.find('\t', at), row.size());
    const std::string_view field = row.substr(at, end - at);
    if (field == kCopyNull)
      values.emplace_back();
    else if (!UnescapeCopyField(field, values.emplace_back(std::in_place).value()))
      return false;
    if (end == row.size()) return true;
    at = end + 1;
  }
}

}  // namespace varkelo
