// Compiling a short date format into steps, and printing days with them.
#include "base/date_form.h"

#include <cstring>

#include "base/ascii_case.h"

namespace varkelo {

namespace {

// Writes the value as exactly two digits and returns the position after them, so 7 gives "07"; the
// value must lie in 0..99.
char* PutTwoDigits(char* p, int value) {
  *p++ = static_cast<char>('0' + value / 10);
  *p++ = static_cast<char>('0' + value % 10);
  return p;
}

// The tens digit is written only from 10 up: 7 gives "7" and 12 gives "12".
char* PutOneOrTwoDigits(char* p, int value) {
  if (value >= 10) *p++ = static_cast<char>('0' + value / 10);
  *p++ = static_cast<char>('0' + value % 10);
  return p;
}

}  // namespace

// Runs of one letter are read without regard to ASCII case, the same way FormatDateTime reads
// them. For example, "dd/mm/yyyy" with DateSeparator '.' gives the steps fpDay2, literal ".",
// fpMonth2, literal ".", fpYear4, and FLiterals becomes "..".
std::optional<TDateForm> TDateForm::Of(const std::string& format, const TFormatSettings& settings) {
  TDateForm form;
  // Adjacent literal runs merge into one step: ". " is two runs, '.' then ' ', but it becomes one
  // fpLiteral step of length 2 whose text is appended to FLiterals.
  const auto literal = [&form](const std::string& text) {
    if (!form.FSteps.empty() && form.FSteps.back().Part == fpLiteral) {
      form.FSteps.back().Length =
          static_cast<unsigned short>(form.FSteps.back().Length + text.size());
    } else {
      form.FSteps.push_back({fpLiteral, static_cast<unsigned short>(form.FLiterals.size()),
                             static_cast<unsigned short>(text.size())});
    }
    form.FLiterals += text;
  };
  // The same runs of one letter as FormatDateTime reads.
  std::size_t pos = 0;
  while (pos < format.size()) {
    const char c = AsciiLower(format[pos]);
    std::size_t run = 1;
    while (pos + run < format.size() && AsciiLower(format[pos + run]) == c) ++run;
    switch (c) {
      case 'd':
        form.FSteps.push_back({run >= 2 ? fpDay2 : fpDay});
        break;
      case 'm':
        form.FSteps.push_back({run >= 2 ? fpMonth2 : fpMonth});
        break;
      case 'y':
        // "yyy" already prints four digits, as it does in FormatDateTime; only "y" and "yy" print
        // two.
        form.FSteps.push_back({run >= 3 ? fpYear4 : fpYear2});
        break;
      case 'h':
      case 'n':
      case 's':
      case 'z':
        // A time letter rejects the whole format, so the caller has to print with FormatDateTime
        // instead.
        return std::nullopt;
      case '/':
        literal(std::string(run, settings.DateSeparator));
        break;
      case ':':
        literal(std::string(run, settings.TimeSeparator));
        break;
      default:
        literal(format.substr(pos, run));
        break;
    }
    pos += run;
  }
  return form;
}

void TDateForm::Append(std::string& out, int year, int month, int day) const {
  // Written in place, at most four digits a step besides the literals, and
  // cut to what was written.
  const std::size_t start = out.size();
  // Literal steps are counted twice here, once in FLiterals.size() and once in the four bytes per
  // step, so the buffer is never too small. For "dd/mm/yyyy", 5 steps and 2 literal bytes reserve
  // 22 bytes, of which 10 are written.
  out.resize(start + FLiterals.size() + 4 * FSteps.size());
  char* p = out.data() + start;
  for (const TStep& step : FSteps) {
    switch (step.Part) {
      case fpDay:
        p = PutOneOrTwoDigits(p, day);
        break;
      case fpDay2:
        p = PutTwoDigits(p, day);
        break;
      case fpMonth:
        p = PutOneOrTwoDigits(p, month);
        break;
      case fpMonth2:
        p = PutTwoDigits(p, month);
        break;
      case fpYear2:
        p = PutTwoDigits(p, year % 100);
        break;
      case fpYear4:
        // The year is written as two pairs, 2024 as "20" then "24". Year 5 becomes "0005".
        p = PutTwoDigits(PutTwoDigits(p, year / 100), year % 100);
        break;
      case fpLiteral:
        std::memcpy(p, FLiterals.data() + step.From, step.Length);
        p += step.Length;
        break;
    }
  }
  // p - out.data() counts from the start of the string, so text that was already in out is kept.
  out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace varkelo
