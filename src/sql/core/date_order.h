// The order of day, month and year a session reads dates in: the drivers set
// it from the user's short date format, so dates typed that way are read so.
#pragma once

#include <string_view>

#include "base/format_settings.h"

namespace varkelo {

enum TDateOrder { doDayMonthYear, doMonthDayYear, doYearMonthDay, doYearDayMonth };

// The order of day, month and year in a short date format ("dd/mm/yyyy" gives
// doDayMonthYear); parts the format lacks count as coming last.
TDateOrder DateOrderOf(std::string_view shortDateFormat);
inline TDateOrder DateOrderOf(const TFormatSettings& settings) {
  return DateOrderOf(settings.ShortDateFormat);
}

}  // namespace varkelo
