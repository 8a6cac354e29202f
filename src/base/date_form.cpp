// Compiling a short date format into steps, and printing days with them.
#include "base/date_form.h"

#include "base/ascii_case.h"

namespace varkelo {

namespace {

void AppendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

void AppendOneOrTwoDigits(std::string& out, int value) {
  if (value >= 10) out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::optional<TDateForm> TDateForm::Of(const std::string& format, const TFormatSettings& settings) {
  TDateForm form;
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
        form.FSteps.push_back({run >= 3 ? fpYear4 : fpYear2});
        break;
      case 'h':
      case 'n':
      case 's':
      case 'z':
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
  for (const TStep& step : FSteps) {
    switch (step.Part) {
      case fpDay:
        AppendOneOrTwoDigits(out, day);
        break;
      case fpDay2:
        AppendTwoDigits(out, day);
        break;
      case fpMonth:
        AppendOneOrTwoDigits(out, month);
        break;
      case fpMonth2:
        AppendTwoDigits(out, month);
        break;
      case fpYear2:
        AppendTwoDigits(out, year % 100);
        break;
      case fpYear4:
        AppendTwoDigits(out, year / 100);
        AppendTwoDigits(out, year % 100);
        break;
      case fpLiteral:
        out.append(FLiterals, step.From, step.Length);
        break;
    }
  }
}

}  // namespace varkelo
