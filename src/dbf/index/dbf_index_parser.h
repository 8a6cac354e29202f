// The parser of an index tag's key expression (TDbfIndexParser): a table
// parser that, once a key compiles, chooses how character fields are read
// (translated to the ANSI code page when the key cases or compares letters,
// raw otherwise) and measures the key, refusing one longer than the index
// layout holds (100 bytes for dBase, 240 for FoxPro).
#pragma once

#include "dbf/expr/dbf_parser.h"

namespace varkelo {

inline constexpr char kIndexResultTooLong[] =
    "Index result for \"%s\" too long, >%d characters (%d).";
inline constexpr std::int32_t kMaxIndexKeyLength = 100;

class TDbfIndexParser : public TDbfParser {
 public:
  explicit TDbfIndexParser(const TTableFieldAccess& table,
                           std::int32_t maxKeyLength = kMaxIndexKeyLength)
      : TDbfParser(table), FMaxKeyLength(maxKeyLength) {}
  // Bytes of a key, measured at the last compile.
  std::int32_t KeyLength() const { return FKeyLength; }

 protected:
  void ValidateExpression(std::string_view text) override;

 private:
  std::int32_t FMaxKeyLength;
  std::int32_t FKeyLength = 0;
};

}  // namespace varkelo
