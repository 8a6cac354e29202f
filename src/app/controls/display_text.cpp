// Decoding field text for display.
#include "app/controls/display_text.h"

#include "codepage/code_page.h"
#include "data/kinds/field_kind_traits.h"
#include "dbf/dbf_table.h"

namespace varkelo {

// Only an open DBF table supplies a code page; any other dataset, or a DBF table not yet open, is
// read as UTF-8. The choice is made once here.
TDisplayText::TDisplayText(TDataSet* dataSet) {
  const auto* table = dynamic_cast<const TDbfTable*>(dataSet);
  FConverter = std::make_unique<TCodePageConverter>(
      table != nullptr && table->Active() ? table->CodePage() : kUtf8CodePage);
}

TDisplayText::~TDisplayText() = default;
TDisplayText::TDisplayText(TDisplayText&&) noexcept = default;
TDisplayText& TDisplayText::operator=(TDisplayText&&) noexcept = default;

QString TDisplayText::Decode(std::string_view text) const {
  const std::string utf8 = FConverter->ToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString TDisplayText::DecodeValue(const TField& field) const {
  const std::string text = field.AsString();
  // Kinds whose text is not code-page text are read as UTF-8 unchanged.
  if (IsCodePageText(field.DataType())) return Decode(text);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The reverse of Decode: the typed text's UTF-8 bytes converted into the table's code page.
std::string TDisplayText::Encode(const QString& text) const {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  return FConverter->FromUtf8(bytes);
}

}  // namespace varkelo
