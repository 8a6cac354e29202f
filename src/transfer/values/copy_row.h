// The current record of the source as one row of COPY text
// (sql/core/copy_text.h), each value what the run sends (value_rule.h): the
// wizard's text forms, or, typed, the canonical forms with absent values as
// \N; text in UTF-8, bytes as their hex text. The row is written straight
// into the caller's buffer. A table file's values come from its record image
// on the stored-text shortcuts the dump takes (dbf/record_image_reader.h,
// dbf/fields/stored_text_form.h); other sources, and values no shortcut
// reads, go through their fields. Both ways give the same row.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset.h"
#include "dbf/fields/stored_text_form.h"
#include "dbf/record_image_reader.h"
#include "transfer/values/table_text.h"
#include "transfer/values/value_rule.h"

namespace varkelo {

// A value the run cannot send, and the index of its field.
struct TValueFailure {
  TValueProblem Problem;
  std::size_t Field;
};

class TCopyRowWriter {
 public:
  TCopyRowWriter(TDataSet& source, bool typed, TTableText& tableText);

  // Appends the current record's row, ended by a line feed. A value that
  // cannot be sent leaves `out` as it was and is told instead.
  std::optional<TValueFailure> AppendRow(std::string& out);

 private:
  TValueProblem AppendImageField(std::string& out, const TImageField& field,
                                 std::span<const std::uint8_t> image);
  TValueProblem AppendPlainImageField(std::string& out, const TImageField& field,
                                      std::span<const std::uint8_t> image);
  TValueProblem AppendTypedImageField(std::string& out, const TImageField& field,
                                      std::span<const std::uint8_t> image);
  // Through the field: the value rule's own reading.
  TValueProblem AppendFieldValue(std::string& out, const TField& field);
  // A character field's stored text without its padding.
  TValueProblem AppendStoredText(std::string& out, const TImageField& field, std::string_view text);
  // Text of the field's kind: in the table's code page, or UTF-8.
  TValueProblem AppendText(std::string& out, bool codePageText, std::string_view text);

  std::vector<TField*> FFields;
  const bool FTyped;
  TTableText& FTableText;
  // The source is a table file: its fields as its record images hold them.
  std::unique_ptr<TRecordImageReader> FReader;
  TTextFormSettings FTextForms;
  // The text forms' separators need no escape, so they go as they are.
  bool FPlainTextForms = false;
  std::string FScratch;
};

}  // namespace varkelo
