// Field text as the window shows it: a DBF table's text decoded from the
// table's code page, every other dataset's text (the connection list) read as
// UTF-8, the program's own encoding. Bytes a code page lacks show as '?'.
#pragma once

#include <QString>
#include <memory>
#include <string_view>

#include "data/dataset.h"
#include "data/field.h"

namespace varkelo {

class TCodePageConverter;

class TDisplayText {
 public:
  // Decides the encoding from the dataset as it is now (open or not).
  explicit TDisplayText(TDataSet* dataSet);
  ~TDisplayText();
  TDisplayText(TDisplayText&&) noexcept;
  TDisplayText& operator=(TDisplayText&&) noexcept;

  QString Decode(std::string_view text) const;
  // A field's value: decoded when its kind's text is in the code page
  // (IsCodePageText), read as UTF-8 otherwise.
  QString DecodeValue(const TField& field) const;
  // The table's bytes for a text typed in the window.
  std::string Encode(const QString& text) const;

 private:
  std::unique_ptr<TCodePageConverter> FConverter;
};

}  // namespace varkelo
