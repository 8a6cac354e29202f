/*
 * Compiles dBase expressions over a table's fields and evaluates them on raw record images. Each
 * field named in an expression gets one TFieldVar whose word points at that var's value and
 * length. ExtractFromBuffer refreshes every var from the record before evaluating, so the compiled
 * expression sees the current record. A text that is only a field name is not compiled; that
 * field's value is returned directly. Changing case or partial-match options rebuilds the word
 * list and recompiles the stored text.
 */
#include "dbf/expr/dbf_parser.h"

#include <algorithm>
#include <cstdio>

#include "base/exceptions.h"
#include "codepage/code_page.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/expr/deleted_function.h"
#include "dbf/expr/expr_words.h"
#include "dbf/expr/table_field_access.h"
#include "dbf/fields/field_def.h"

namespace varkelo {

namespace {

// Only the first "%s" is replaced, and the format must contain one.
std::string WithName(const char* format, const std::string& name) {
  std::string message(format);
  message.replace(message.find("%s"), 2, name);
  return message;
}

// A field whose value the table decodes into a fixed-size value; an
// empty field reads as zero.
template <typename T, TFieldType Kind>
class TDecodedFieldVar : public TFieldVar {
 public:
  // The word reads FCurrent through FValue, so each Refresh is seen without registering anything
  // again. A field the table cannot decode reads as T{}, which is zero.
  TDecodedFieldVar(const TDbfFieldDef& def, const TTableFieldAccess& table, TExpressionType type)
      : TFieldVar(def, table, type) {
    FValue = reinterpret_cast<const char*>(&FCurrent);
    FLength = sizeof(T);
  }
  void Refresh(std::span<const std::uint8_t> record) override {
    if (!FTable.GetFieldDataFromDef(FFieldDef, Kind, record, &FCurrent, false)) FCurrent = T{};
  }

 private:
  T FCurrent{};
};

using TIntegerFieldVar = TDecodedFieldVar<std::int32_t, ftInteger>;
using TLargeIntFieldVar = TDecodedFieldVar<std::int64_t, ftLargeint>;
using TFloatFieldVar = TDecodedFieldVar<double, ftFloat>;
using TDateTimeFieldVar = TDecodedFieldVar<double, ftDateTime>;

class TBooleanFieldVar : public TFieldVar {
 public:
  TBooleanFieldVar(const TDbfFieldDef& def, const TTableFieldAccess& table)
      : TFieldVar(def, table, etBoolean) {
    FValue = reinterpret_cast<const char*>(&FCurrent);
    FLength = 1;
  }
  // Any nonzero decoded value becomes 1; a missing value reads as false.
  void Refresh(std::span<const std::uint8_t> record) override {
    std::int16_t decoded = 0;
    const bool present = FTable.GetFieldDataFromDef(FFieldDef, ftBoolean, record, &decoded, false);
    FCurrent = present && decoded != 0 ? 1 : 0;
  }

 private:
  std::uint8_t FCurrent = 0;
};

class TStringFieldVar : public TFieldVar {
 public:
  TStringFieldVar(const TDbfFieldDef& def, const TTableFieldAccess& table, TStringFieldMode mode)
      : TFieldVar(def, table, etString) {
    SetMode(mode);
  }
  // Translated modes get room for three output bytes per stored byte, plus a terminator. smRaw
  // needs no buffer.
  void SetMode(TStringFieldMode mode) override {
    FMode = mode;
    FBuffer.assign(mode == smRaw ? 0 : 3 * static_cast<std::size_t>(Size()) + 1, '\0');
  }
  // In smRaw the value points into the record itself and is valid only while that record is.
  // Example in smAnsiTrim: a 10-byte field "AB" followed by eight spaces becomes length 2.
  void Refresh(std::span<const std::uint8_t> record) override {
    const std::size_t size = Size();
    const auto offset = static_cast<std::size_t>(std::max(FFieldDef.Offset(), 0));
    // A field that does not lie inside the record reads as empty.
    const char* bytes = offset + size <= record.size()
                            ? reinterpret_cast<const char*>(record.data() + offset)
                            : nullptr;
    if (bytes == nullptr) {
      FValue = "";
      FLength = 0;
      return;
    }
    if (FMode == smRaw) {
      FValue = bytes;
      FLength = static_cast<std::int32_t>(size);
      return;
    }
    std::int32_t length = TranslateString(FTable.UseCodePage(), DbfGlobals().AnsiCodePage(), bytes,
                                          FBuffer.data(), static_cast<int>(size));
    // The clamp keeps the terminator inside FBuffer and turns a negative length into 0.
    length = std::clamp<std::int32_t>(length, 0, static_cast<std::int32_t>(FBuffer.size() - 1));
    if (FMode == smAnsiTrim)
      while (length > 0 && FBuffer[static_cast<std::size_t>(length - 1)] == ' ') --length;
    FBuffer[static_cast<std::size_t>(length)] = '\0';
    FValue = FBuffer.data();
    FLength = length;
  }

 private:
  std::size_t Size() const { return static_cast<std::size_t>(std::max(FFieldDef.Size(), 0)); }

  TStringFieldMode FMode = smRaw;
  std::string FBuffer;
};

}  // namespace

// The word is given the addresses of FValue and FLength, so it follows every later Refresh.
TFieldVar::TFieldVar(const TDbfFieldDef& def, const TTableFieldAccess& table, TExpressionType type)
    : FFieldDef(def), FTable(table), FWord(def.FieldName(), type, &FValue, &FLength) {}

// The DELETED word reads FDeletionFlag, which ExtractFromBuffer sets from each record.
TDbfParser::TDbfParser(const TTableFieldAccess& table)
    : FTable(table), FDeletedWord(std::make_unique<TDeletedFunction>(&FDeletionFlag)) {
  FillExpressList();
}

TDbfParser::~TDbfParser() = default;

// Field words are added again after Clear, so vars built earlier stay usable after an option
// change.
void TDbfParser::FillExpressList() {
  TExpressList& list = WordsList();
  list.Clear();
  list.AddAll(DbfWordsGeneralList());
  list.AddAll(FCaseInsensitive ? DbfWordsInsensGeneralList() : DbfWordsSensGeneralList());
  if (FPartialMatch)
    list.AddAll(FCaseInsensitive ? DbfWordsInsensPartialList() : DbfWordsSensPartialList());
  else
    list.AddAll(FCaseInsensitive ? DbfWordsInsensNoPartialList() : DbfWordsSensNoPartialList());
  list.Add(FDeletedWord.get());
  for (const auto& var : FFieldVarList) list.Add(&var->Word());
}

// Field words leave the list before their vars are destroyed, because the list holds pointers into
// those vars.
void TDbfParser::ClearExpressions() {
  ClearExpression();
  for (const auto& var : FFieldVarList) WordsList().Remove(&var->Word());
  FFieldVarList.clear();
  FCurrentExpression.clear();
  FIsExpression = false;
  FFieldType = etUnknown;
}

// A trimmed text that is exactly a field name is not compiled. Any failure clears everything
// before rethrowing, and FCurrentExpression is set only on success.
void TDbfParser::ParseExpression(std::string_view text) {
  ClearExpressions();
  try {
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (!trimmed.empty() && FieldNamed(trimmed) != nullptr) {
      FIsExpression = false;
      FFieldType = HandleUnknownVariable(std::string(trimmed))->ResultType();
    } else {
      FIsExpression = true;
      CompileExpression(text);
    }
    ValidateExpression(text);
    FCurrentExpression = std::string(text);
  } catch (...) {
    ClearExpressions();
    throw;
  }
}

void TDbfParser::ValidateExpression(std::string_view /*text*/) {}

const TDbfFieldDef* TDbfParser::FieldNamed(std::string_view name) const {
  return FTable.GetFieldInfo(name);
}

// A field already referenced reuses its var. Smallint and autoinc fields read as 32-bit integers,
// and dates as date-time doubles; any other kind throws.
const TExprWord* TDbfParser::HandleUnknownVariable(const std::string& name) {
  const TDbfFieldDef* def = FieldNamed(name);
  if (def == nullptr) throw EDbfError(WithName(kIndexBasedOnUnknownField, name));
  for (const auto& var : FFieldVarList)
    if (&var->FieldDef() == def) return &var->Word();
  std::unique_ptr<TFieldVar> var;
  switch (def->FieldType()) {
    case ftString:
      var = std::make_unique<TStringFieldVar>(*def, FTable, FStringFieldMode);
      break;
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
      var = std::make_unique<TIntegerFieldVar>(*def, FTable, etInteger);
      break;
    case ftLargeint:
      var = std::make_unique<TLargeIntFieldVar>(*def, FTable, etLargeInt);
      break;
    case ftFloat:
      var = std::make_unique<TFloatFieldVar>(*def, FTable, etFloat);
      break;
    case ftDate:
    case ftDateTime:
      var = std::make_unique<TDateTimeFieldVar>(*def, FTable, etDateTime);
      break;
    case ftBoolean:
      var = std::make_unique<TBooleanFieldVar>(*def, FTable);
      break;
    default:
      throw EDbfError(WithName(kInvalidIndexFieldType, name));
  }
  WordsList().Add(&var->Word());
  return &FFieldVarList.emplace_back(std::move(var))->Word();
}

// An empty record gives the deletion flag a space. A lone-field parser with no var returns
// nullptr.
const char* TDbfParser::ExtractFromBuffer(std::span<const std::uint8_t> record) {
  FDeletionFlag = record.empty() ? ' ' : record.front();
  for (const auto& var : FFieldVarList) var->Refresh(record);
  if (FIsExpression) {
    EvaluateCurrent();
    return ExpResult().Data();
  }
  return FFieldVarList.empty() ? nullptr : FFieldVarList.front()->Value();
}

std::string_view TDbfParser::ResultText() const {
  if (FIsExpression) return ExpResult().Text();
  if (FFieldVarList.empty()) return {};
  const TFieldVar& var = *FFieldVarList.front();
  return {var.Value(), static_cast<std::size_t>(var.Length())};
}

TExpressionType TDbfParser::GetResultType() const {
  return FIsExpression ? CompiledResultType() : FFieldType;
}

// A string's length is known only for a lone field outside trim mode; otherwise -1.
std::int32_t TDbfParser::GetResultLen() const {
  switch (GetResultType()) {
    case etInteger:
      return 4;
    case etBoolean:
      return 1;
    case etFloat:
    case etDateTime:
      return 8;
    case etString:
      if (!FIsExpression && FStringFieldMode != smAnsiTrim && !FFieldVarList.empty())
        return FFieldVarList.front()->FieldDef().Size();
      return -1;
    default:
      return -1;
  }
}

void TDbfParser::Recompile() {
  if (FCurrentExpression.empty()) return;
  // The text is copied because ParseExpression first clears FCurrentExpression.
  const std::string text = FCurrentExpression;
  ParseExpression(text);
}

void TDbfParser::SetCaseInsensitive(bool value) {
  if (value == FCaseInsensitive) return;
  FCaseInsensitive = value;
  FillExpressList();
  Recompile();
}

void TDbfParser::SetPartialMatch(bool value) {
  if (value == FPartialMatch) return;
  FPartialMatch = value;
  FillExpressList();
  Recompile();
}

// Only the vars' modes change; the compiled expression is kept.
void TDbfParser::SetStringFieldMode(TStringFieldMode mode) {
  if (mode == FStringFieldMode) return;
  FStringFieldMode = mode;
  for (const auto& var : FFieldVarList) var->SetMode(mode);
}

}  // namespace varkelo
