// Date orders from short date formats.
#include "sql/core/date_order.h"

#include <algorithm>

#include "base/ascii_case.h"

namespace varkelo {

TDateOrder DateOrderOf(std::string_view shortDateFormat) {
  const auto position = [&](char letter) {
    const auto at = std::find_if(shortDateFormat.begin(), shortDateFormat.end(),
                                 [&](char c) { return AsciiLower(c) == letter; });
    return at - shortDateFormat.begin();
  };
  const auto day = position('d');
  const auto month = position('m');
  const auto year = position('y');
  if (year < day && year < month) return day < month ? doYearDayMonth : doYearMonthDay;
  return day < month ? doDayMonthYear : doMonthDayYear;
}

}  // namespace varkelo
