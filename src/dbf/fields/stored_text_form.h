// The text forms a field object gives (TField::AsString: the wizard's forms,
// which the copy run sends to text columns) taken straight from the stored
// text, for readers of many records: whole and decimal numbers, YYYYMMDD
// dates and logicals. Each gives exactly the field's own text or declines,
// and the field then says (a test holds both against each other over tables
// of every field kind). Character text is stored_value.h's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/date_form.h"
#include "dbf/fields/field_def.h"

namespace varkelo {

// What the text forms follow: the decimal separator and the short date form
// (none: dates are left to the field).
struct TTextFormSettings {
  char DecimalSeparator = '.';
  std::optional<TDateForm> ShortDate;

  static TTextFormSettings Of(const TFormatSettings& settings) {
    return {settings.DecimalSeparator, TDateForm::Of(settings.ShortDateFormat, settings)};
  }
};

// Appends the text form of a field read as `kind` whose stored bytes (its
// read width) are `stored`, with `form` as StoredFormOf gives it; false, and
// nothing appended, when the field must say.
bool AppendStoredTextForm(TStoredForm form, TFieldType kind, std::string_view stored,
                          const TTextFormSettings& settings, std::string& out);

}  // namespace varkelo
