// The records of an open table as text lines: JSON lines or RFC 4180 CSV,
// with every value in its typed form (data/kinds/typed_forms.h: text
// decoded to UTF-8, numbers as numbers, ISO dates, booleans, null, memo
// text, "b64:" binary) or, on request, in the wizard's text forms, read by
// the one value writer (values/value_writer.h) into buffers kept for the
// whole run. `varkelo-cli dump` prints these lines; the wizard can save them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/code_page.h"
#include "data/source_table.h"
#include "transfer/export/line_text.h"
#include "transfer/values/value_writer.h"

namespace varkelo {

enum class TExportFormat { efJsonl, efCsv };

class TRecordExport {
 public:
  // Text is decoded from `codePage`. A code page without a converter is
  // refused (EConvertError) only when a text that is not plain ASCII is met.
  TRecordExport(TSourceTable& table, TExportFormat format, bool textForms, int codePage);

  // JSON: {"fields":[{"name","type","size","precision"}]}; CSV: the names.
  void AppendHeader(std::string& out);
  // The current record as one line.
  void AppendRecord(std::string& out);

 private:
  friend class TValueWriter;
  // The pieces of a record's line, into FLine: a value, with the key or
  // comma before it.
  TValueProblem Put(std::size_t index, const TValueText& value);
  void PutTyped(std::size_t index, const TValueText& value);
  void PutNull();
  // Plain text as a JSON string, as it is.
  void PutQuoted(std::string_view plain);
  // A UTF-8 text: a JSON string, or a CSV field.
  void PutString(std::string_view utf8);
  // Text in the table's code page.
  void PutTableText(std::string_view bytes);
  void PutBinary(std::string_view bytes);
  // For the header: a UTF-8 text, a field name in the table's code page.
  void AppendString(std::string& out, std::string_view utf8) const;
  void AppendName(std::string& out, std::string_view name);
  TCodePageConverter& Converter();

  TSourceTable& FTable;
  TExportFormat FFormat;
  bool FTextForms;
  int FCodePage;
  TCodePageConverter FConverter;
  // Text of a code page without a converter is refused, not guessed at.
  bool FCodePageAvailable;
  // ASCII text needs no conversion in this code page.
  bool FAsciiFastPath = true;
  TValueWriter FWriter;
  struct TColumn {
    // `"NAME":` for JSON lines.
    std::string Key;
    // The field's text is in the table's code page.
    bool CodePageText;
  };
  std::vector<TColumn> FColumns;
  TLineText FLine;
  // A value's text made apart before it goes into the line.
  std::string FPiece;
  std::string FScratch;
};

}  // namespace varkelo
