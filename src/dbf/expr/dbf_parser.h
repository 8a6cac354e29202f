// The expression parser bound to one table (TDbfParser): names in an
// expression that no word stands for are the table's fields, read from a
// record image each time the expression is evaluated. Character fields are
// read raw (the bytes in the record, not copied), translated to the ANSI code
// page, or translated and with trailing blanks dropped (the filter's mode).
// A text that is one field name alone is not compiled: the field's value is
// the result. DELETED() reads the deletion flag of the record evaluated.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/expr/expr_core.h"

namespace varkelo {

class TTableFieldAccess;
class TDbfFieldDef;
class TDeletedFunction;

enum TStringFieldMode { smRaw, smAnsi, smAnsiTrim };

inline constexpr char kIndexBasedOnUnknownField[] = "Index based on unknown field \"%s\".";
inline constexpr char kInvalidIndexFieldType[] =
    "Field \"%s\" is an invalid field type to base index on.";
inline constexpr char kFilterNotBoolean[] = "Filter expression does not give a boolean value";

// One field named in an expression: its variable word and its current value.
class TFieldVar {
 public:
  TFieldVar(const TDbfFieldDef& def, const TTableFieldAccess& table, TExpressionType type);
  virtual ~TFieldVar() = default;
  TFieldVar(const TFieldVar&) = delete;
  TFieldVar& operator=(const TFieldVar&) = delete;

  const TDbfFieldDef& FieldDef() const { return FFieldDef; }
  const TVariable& Word() const { return FWord; }
  // Reads the value from a record image.
  virtual void Refresh(std::span<const std::uint8_t> record) = 0;
  virtual void SetMode(TStringFieldMode /*mode*/) {}
  const char* Value() const { return FValue; }
  std::int32_t Length() const { return FLength; }

 protected:
  const TDbfFieldDef& FFieldDef;
  const TTableFieldAccess& FTable;
  const char* FValue = nullptr;
  std::int32_t FLength = 0;

 private:
  TVariable FWord;
};

class TDbfParser : public TCustomExpressionParser {
 public:
  explicit TDbfParser(const TTableFieldAccess& table);
  ~TDbfParser() override;

  // Drops the expression held, then binds a lone field name or compiles the
  // text, and checks it (ValidateExpression). On failure nothing is held.
  void ParseExpression(std::string_view text);
  // Reads the fields from the record image and evaluates; the value lies at
  // the returned address (a lone character field: its text, ResultText()).
  const char* ExtractFromBuffer(std::span<const std::uint8_t> record);
  // The text of the last extraction when the result is a text.
  std::string_view ResultText() const;
  TExpressionType GetResultType() const;
  // Bytes of the result; -1 when only evaluation can tell.
  std::int32_t GetResultLen() const;

  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool value);
  bool PartialMatch() const { return FPartialMatch; }
  void SetPartialMatch(bool value);
  TStringFieldMode StringFieldMode() const { return FStringFieldMode; }
  void SetStringFieldMode(TStringFieldMode mode);

  void ClearExpressions();
  const std::string& CurrentExpression() const { return FCurrentExpression; }
  // False while the text held is one field name alone.
  bool IsExpression() const { return FIsExpression; }
  const TTableFieldAccess& Table() const { return FTable; }

 protected:
  // Nothing to check here; the index parser checks its keys.
  virtual void ValidateExpression(std::string_view text);
  const TExprWord* HandleUnknownVariable(const std::string& name) override;

 private:
  // The field a name in an expression stands for; nullptr when none. Every
  // name is resolved here.
  const TDbfFieldDef* FieldNamed(std::string_view name) const;
  void FillExpressList();
  // Recompiles the text held after the word list changed.
  void Recompile();

  const TTableFieldAccess& FTable;
  // The deletion flag of the record last evaluated, read by DELETED().
  std::uint8_t FDeletionFlag = ' ';
  std::unique_ptr<TDeletedFunction> FDeletedWord;
  std::vector<std::unique_ptr<TFieldVar>> FFieldVarList;
  bool FIsExpression = false;
  TExpressionType FFieldType = etUnknown;
  bool FCaseInsensitive = true;
  TStringFieldMode FStringFieldMode = smRaw;
  bool FPartialMatch = false;
  std::string FCurrentExpression;
};

}  // namespace varkelo
