// Converting typed cell text for its field.
#include "app/controls/cell_text.h"

#include "base/exceptions.h"
#include "data/dataset.h"
#include "data/kinds/messages.h"
#include "dbf/dbf_table.h"

namespace varkelo {

namespace {

constexpr std::string_view kSTextTooLong =
    "Text \"%s\" does not fit field %s: it holds at most %d characters.";

bool IsTextKind(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftWideString;
}

}  // namespace

std::string CellTextForField(const TField& field, const QString& typed) {
  const QByteArray utf8 = typed.toUtf8();
  const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (!IsTextKind(field.DataType())) return std::string(text);
  const auto* table = dynamic_cast<const TDbfTable*>(&field.DataSet());
  std::string stored = table != nullptr ? table->TextToTable(text) : std::string(text);
  if (field.Size() > 0 && std::ssize(stored) > field.Size())
    throw EConvertError(
        FormatMessage(kSTextTooLong, {text, field.DisplayName(), std::to_string(field.Size())}));
  return stored;
}

}  // namespace varkelo
