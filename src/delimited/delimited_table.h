// TDelimitedTable: the fixed-format table reading delimited values, with an
// optional first line naming the fields. The connection list servers.csv is one.
#pragma once

#include "delimited/delimited_line.h"
#include "delimited/fixed_format_table.h"

namespace varkelo {

class TDelimitedTable : public TFixedFormatTable {
 public:
  TDelimitedTable() = default;
  ~TDelimitedTable() override = default;

  // Settable while the table is closed.
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char delimiter);
  // Opening switches it off when there is no usable first line.
  bool FirstLineAsSchema() const { return FFirstLineAsSchema; }
  void SetFirstLineAsSchema(bool firstLineAsSchema);
  // Settable at any time.
  bool AllowMultiLine() const { return FFMultiLine; }
  void SetAllowMultiLine(bool allowMultiLine) { FFMultiLine = allowMultiLine; }

 protected:
  std::string StoreToBuf(std::string_view line) override;
  std::string BufToStore(std::string_view image) override;
  TFieldScheme LoadFieldScheme() override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;

 private:
  TLineFormat Format() const { return {FDelimiter, FFMultiLine}; }

  char FDelimiter = ',';
  bool FFirstLineAsSchema = false;
  bool FFMultiLine = false;
};

}  // namespace varkelo
