// The records of an open table as text lines: JSON lines or RFC 4180 CSV, with
// every value in its canonical form (text decoded to UTF-8, numbers as
// numbers, ISO dates, booleans, null, memo text, "b64:" binary) or, on
// request, in the wizard's text forms. Values are decoded straight from the
// record image into buffers kept for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/code_page.h"
#include "dbf/dbf_table.h"

namespace varkelo::cli {

enum class TDumpFormat { dfJsonl, dfCsv };

class TRecordWriter {
 public:
  // Text is decoded from `codePage`; EConvertError when it has no converter.
  TRecordWriter(TDbfTable& table, TDumpFormat format, bool textForms, int codePage);

  // JSON: {"fields":[{"name","type","size","precision"}]}; CSV: the names.
  void AppendHeader(std::string& out);
  // The current record as one line.
  void AppendRecord(std::string& out);

 private:
  enum class TValueKind {
    vkText,
    vkInteger,
    vkFloat,
    vkBcd,
    vkBoolean,
    vkDate,
    vkDateTime,
    vkMemo,
    vkBlob,
    vkBytes,
    vkVarBytes,
    vkNone
  };
  // Stored forms read here without the field decoding: character text (C),
  // decimal numbers (N, F) and dates (D) as their common texts spell them;
  // anything else in them goes through the decoding.
  enum class TStoredForm { sfNone, sfText, sfDecimal, sfDate };
  struct TColumn {
    TField* Field;
    // The table file's definition the value is decoded from.
    const TDbfFieldDef* Def;
    TFieldType Type;
    TValueKind Kind;
    // Presence must be asked apart: a set null bit is only seen without a destination.
    bool HasNullBit;
    // Where the canonical form can be taken from the stored text itself.
    TStoredForm Stored;
    std::size_t Offset;
    std::size_t Width;
    // `"NAME":` for JSON lines.
    std::string Key;
  };

  static TValueKind KindOf(TFieldType type);
  static TStoredForm StoredFormOf(const TDbfFieldDef* def, TValueKind kind);
  void AppendValue(std::string& out, const TColumn& column, const TDbfFile& file,
                   std::span<const std::uint8_t> image);
  void AppendTextForm(std::string& out, const TColumn& column);
  void AppendNull(std::string& out) const;
  // Numbers and booleans, the same in both formats.
  static void AppendBare(std::string& out, std::string_view text) { out.append(text); }
  // A UTF-8 text: a JSON string, or a CSV field.
  void AppendString(std::string& out, std::string_view utf8) const;
  // Text in the table's code page.
  void AppendTableText(std::string& out, std::string_view bytes);
  void AppendBinary(std::string& out, std::string_view bytes);
  // True when the value was written from the stored text.
  bool AppendStored(std::string& out, const TColumn& column, std::span<const std::uint8_t> image);

  TDbfTable& FTable;
  TDumpFormat FFormat;
  bool FTextForms;
  TCodePageConverter FConverter;
  // ASCII text needs no conversion in this code page.
  bool FAsciiFastPath = true;
  std::vector<TColumn> FColumns;
  // Destination of GetFieldData, large enough for every column.
  std::vector<char> FValue;
  std::string FScratch;
};

}  // namespace varkelo::cli
