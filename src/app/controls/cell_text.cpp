// Converting typed cell text for its field.
#include "app/controls/cell_text.h"

#include "base/exceptions.h"
#include "data/dataset.h"
#include "data/kinds/field_kind_traits.h"
#include "data/kinds/messages.h"
#include "dbf/dbf_table.h"

namespace varkelo {

namespace {

constexpr std::string_view kSTextTooLong =
    "Text \"%s\" does not fit field %s: it holds at most %d characters.";

}  // namespace

std::string CellTextForField(const TField& field, const QString& typed) {
  const QByteArray utf8 = typed.toUtf8();
  const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  const auto* table = dynamic_cast<const TDbfTable*>(&field.DataSet());
  std::string stored = table != nullptr ? table->TextForField(field, text) : std::string(text);
  // Text held in the record itself is cut at the field's size.
  if (ValueLayout(field.DataType()) == vlText && field.Size() > 0 &&
      std::ssize(stored) > field.Size())
    throw EConvertError(
        FormatMessage(kSTextTooLong, {text, field.DisplayName(), std::to_string(field.Size())}));
  return stored;
}

}  // namespace varkelo
