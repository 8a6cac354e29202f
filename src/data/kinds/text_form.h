// What a field kind's form is made of: the text of a value in the kind's
// native layout, the text of a value as a table stores it, and the text of
// no value. Each row of the field kind table carries two of these, its
// plain form (plain_forms.h) and its typed form (typed_forms.h).
#pragma once

#include <cstdint>
#include <string>

#include "base/date_form.h"
#include "base/format_settings.h"
#include "data/kinds/stored_value.h"
#include "data/kinds/value_text.h"

namespace varkelo {

// What the wizard's text forms follow; the typed forms follow nothing.
struct TFormContext {
  const TFormatSettings& Settings;
  // The short date made ready for many days; none: a day kept as text is
  // left to the decoding.
  const TDateForm* ShortDate = nullptr;
};

// The text of a present value in the kind's native layout (data/field.h),
// into `out`; `size` is the field's, for text and bytes. The text lies at
// `native` or in `scratch`.
using TNativeForm = void (*)(const void* native, std::int32_t size, const TFormContext& context,
                             std::string& scratch, TValueText& out);
// The text of a value as a table stores it, into `out`; false when the
// decoding must say.
using TStoredForm = bool (*)(const TStoredValue& value, const TFormContext& context,
                             std::string& scratch, TValueText& out);

struct TTextForm {
  TNativeForm Native;
  TStoredForm Stored;
  TValueText None;
};

}  // namespace varkelo
