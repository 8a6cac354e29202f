// Container default values mapped onto the server's literals.
#include "transfer/migration/default_values.h"

#include <algorithm>

#include "base/same_text.h"
#include "codepage/code_page.h"
#include "sql/families/migration_forms.h"

namespace varkelo {

namespace {

enum TDefaultClass { dcText, dcInteger, dcNumber, dcBoolean, dcDate, dcDateTime, dcNone };

TDefaultClass ClassOf(TFieldType kind, TColumnTyping typing) {
  switch (kind) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
      return dcText;
    default:
      break;
  }
  // Plain columns hold the text forms of the user's settings,
  // which a default would have to follow.
  if (typing == ctPlain) return dcNone;
  switch (kind) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
      return dcInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return dcNumber;
    case ftBoolean:
      return dcBoolean;
    case ftDate:
      return dcDate;
    case ftDateTime:
      return dcDateTime;
    default:
      return dcNone;
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// [+-]digits[.digits], with digits on at least one side of the point.
bool IsNumber(std::string_view text, bool integer) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return AllDigits(text);
  if (integer) return false;
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1);
  return (whole.empty() || AllDigits(whole)) && (fraction.empty() || AllDigits(fraction)) &&
         !(whole.empty() && fraction.empty());
}

// The text between matching delimiters: "...", '...' or [...].
std::optional<std::string_view> StringLiteral(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const char open = text.front();
  const char close = open == '[' ? ']' : open;
  if ((open != '"' && open != '\'' && open != '[') || text.back() != close) return std::nullopt;
  const std::string_view inside = text.substr(1, text.size() - 2);
  if (inside.find(close) != std::string_view::npos) return std::nullopt;
  return inside;
}

// {^yyyy-mm-dd} or, with a time, {^yyyy-mm-dd hh:mm[:ss]} ("/" or "." may
// part the date too): the ISO form, or none.
std::optional<std::string> DateLiteral(std::string_view text, bool withTime) {
  if (text.size() < 3 || text.substr(0, 2) != "{^" || text.back() != '}') return std::nullopt;
  const std::string_view inside = Trim(text.substr(2, text.size() - 3));
  const std::string_view day = inside.substr(0, 10);
  if (day.size() != 10 || !AllDigits(day.substr(0, 4)) || !AllDigits(day.substr(5, 2)) ||
      !AllDigits(day.substr(8, 2)))
    return std::nullopt;
  const auto separator = [](char c) { return c == '-' || c == '/' || c == '.'; };
  if (!separator(day[4]) || !separator(day[7])) return std::nullopt;
  std::string iso = std::string(day.substr(0, 4)) + "-" + std::string(day.substr(5, 2)) + "-" +
                    std::string(day.substr(8, 2));
  const std::string_view time = Trim(inside.substr(10));
  if (time.empty()) return iso;
  if (!withTime) return std::nullopt;
  const bool clock = (time.size() == 5 || time.size() == 8) && AllDigits(time.substr(0, 2)) &&
                     time[2] == ':' && AllDigits(time.substr(3, 2)) &&
                     (time.size() == 5 || (time[5] == ':' && AllDigits(time.substr(6, 2))));
  if (!clock) return std::nullopt;
  return iso + " " + std::string(time) + (time.size() == 5 ? ":00" : "");
}

}  // namespace

std::optional<std::string> ServerDefault(std::string_view expression, TFieldType kind,
                                         TColumnTyping typing, const TServerFamily& family,
                                         int codePage) {
  if (family.Migration() == nullptr) return std::nullopt;
  const std::string_view text = Trim(expression);
  switch (ClassOf(kind, typing)) {
    case dcText: {
      const std::optional<std::string_view> inside = StringLiteral(text);
      if (!inside) return std::nullopt;
      std::string utf8;
      if (!CodePageAvailable(codePage)) {
        if (!IsAscii(*inside)) return std::nullopt;
        utf8 = *inside;
      } else if (!TCodePageConverter(codePage, umStop).AppendUtf8(*inside, utf8)) {
        return std::nullopt;
      }
      if (utf8.find('\0') != std::string::npos) return std::nullopt;
      return family.QuoteLiteral(utf8);
    }
    case dcInteger:
    case dcNumber:
      if (!IsNumber(text, ClassOf(kind, typing) == dcInteger)) return std::nullopt;
      return family.QuoteLiteral(text);
    case dcBoolean:
      if (SameText(text, ".T.") || SameText(text, ".Y.")) return family.BooleanLiteral(true);
      if (SameText(text, ".F.") || SameText(text, ".N.")) return family.BooleanLiteral(false);
      return std::nullopt;
    case dcDate:
      if (SameText(text, "DATE()")) return std::string(family.Migration()->CurrentTimestamp());
      if (const auto day = DateLiteral(text, false)) return family.QuoteLiteral(*day);
      return std::nullopt;
    case dcDateTime:
      if (SameText(text, "DATETIME()")) return std::string(family.Migration()->CurrentTimestamp());
      if (const auto moment = DateLiteral(text, true)) return family.QuoteLiteral(*moment);
      return std::nullopt;
    case dcNone:
      break;
  }
  return std::nullopt;
}

}  // namespace varkelo
