// Decoding field text for display.
#include "app/controls/display_text.h"

#include "base/exceptions.h"
#include "codepage/code_page.h"
#include "dbf/dbf_table.h"

namespace varkelo {

TDisplayText::TDisplayText(TDataSet* dataSet) {
  const auto* table = dynamic_cast<const TDbfTable*>(dataSet);
  if (table == nullptr || !table->Active() || !CodePageAvailable(table->CodePage())) return;
  FConverter = std::make_unique<TCodePageConverter>(table->CodePage());
}

TDisplayText::~TDisplayText() = default;
TDisplayText::TDisplayText(TDisplayText&&) noexcept = default;
TDisplayText& TDisplayText::operator=(TDisplayText&&) noexcept = default;

QString TDisplayText::Decode(std::string_view text) const {
  if (!FConverter) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const std::string utf8 = FConverter->ToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string TDisplayText::Encode(const QString& text) const {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  return FConverter ? FConverter->FromUtf8(bytes) : std::string(bytes);
}

}  // namespace varkelo
