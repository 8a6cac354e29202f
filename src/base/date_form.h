// A short date format (format_settings.h) made ready for printing many days:
// FormatDateTime reads the format at every call, which a reader of a million
// dates cannot afford. Formats with parts of the time of day are left to
// FormatDateTime.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/format_settings.h"

namespace varkelo {

class TDateForm {
 public:
  // None when the format holds a time part (h, n, s, z).
  static std::optional<TDateForm> Of(const std::string& format, const TFormatSettings& settings);

  // The day as FormatDateTime prints it with the format; a real date of
  // years 1..9999.
  void Append(std::string& out, int year, int month, int day) const;
  // The characters the form prints besides digits.
  const std::string& Literals() const { return FLiterals; }

 private:
  enum TPart : char { fpDay, fpDay2, fpMonth, fpMonth2, fpYear2, fpYear4, fpLiteral };
  struct TStep {
    TPart Part;
    // For fpLiteral: where its text starts in FLiterals and how long it is.
    unsigned short From = 0;
    unsigned short Length = 0;
  };

  std::vector<TStep> FSteps;
  std::string FLiterals;
};

}  // namespace varkelo
