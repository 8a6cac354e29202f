// The records of an open table as text lines: JSON lines or RFC 4180 CSV,
// with every value in its canonical form (data/canonical_value.h: text
// decoded to UTF-8, numbers as numbers, ISO dates, booleans, null, memo
// text, "b64:" binary) or, on request, in the wizard's text forms. Values of
// the stored forms the field type table marks are taken from their text,
// the rest decoded from the record image; both into buffers kept for the
// whole run. `varkelo-cli dump` prints these lines; the wizard can save them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/code_page.h"
#include "data/canonical_value.h"
#include "dbf/dbf_table.h"

namespace varkelo {

enum class TExportFormat { efJsonl, efCsv };

class TRecordExport {
 public:
  // Text is decoded from `codePage`. A code page without a converter is
  // refused (EConvertError) only when a text that is not plain ASCII is met.
  TRecordExport(TDbfTable& table, TExportFormat format, bool textForms, int codePage);

  // JSON: {"fields":[{"name","type","size","precision"}]}; CSV: the names.
  void AppendHeader(std::string& out);
  // The current record as one line.
  void AppendRecord(std::string& out);

 private:
  struct TColumn {
    TField* Field;
    // The table file's definition the value is decoded from.
    const TDbfFieldDef* Def;
    TFieldType Type;
    TValueLayout Layout;
    // Text of the kind is in the table's code page; other text is UTF-8.
    bool CodePageText;
    // Presence must be asked apart: a set null bit is only seen without a destination.
    bool HasNullBit;
    // Where the value can be taken from the stored text itself.
    TStoredForm Stored;
    std::size_t Offset;
    std::size_t Width;
    // `"NAME":` for JSON lines.
    std::string Key;
  };

  void AppendValue(std::string& out, const TColumn& column, std::span<const std::uint8_t> image);
  // The value's canonical form, in FView.
  TCanonicalKind ReadValue(const TColumn& column, std::span<const std::uint8_t> image);
  void AppendNull(std::string& out) const;
  // A UTF-8 text: a JSON string, or a CSV field.
  void AppendString(std::string& out, std::string_view utf8) const;
  // A text value of the column: in the table's code page or UTF-8, by its kind.
  void AppendText(std::string& out, const TColumn& column, std::string_view text);
  // Text in the table's code page.
  void AppendTableText(std::string& out, std::string_view bytes);
  void AppendName(std::string& out, std::string_view name);
  void AppendBinary(std::string& out, std::string_view bytes);
  TCodePageConverter& Converter();

  TDbfTable& FTable;
  TExportFormat FFormat;
  bool FTextForms;
  int FCodePage;
  TCodePageConverter FConverter;
  // Text of a code page without a converter is refused, not guessed at.
  bool FCodePageAvailable;
  // ASCII text needs no conversion in this code page.
  bool FAsciiFastPath = true;
  std::vector<TColumn> FColumns;
  // Destination of the decoding, large enough for every column.
  std::vector<char> FValue;
  // Canonical forms that are not the stored bytes themselves.
  std::string FCanonical;
  // The value ReadValue read: inside the record image or FCanonical.
  std::string_view FView;
  std::string FScratch;
};

}  // namespace varkelo
