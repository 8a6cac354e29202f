// Field definitions: what a dataset says about its fields (name, kind, size,
// precision, required) before field objects exist. Built by a dataset's
// InternalOpen/InternalInitFieldDefs; the framework makes one field object per
// definition.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/kinds/field_type.h"

namespace varkelo {

// A number its table keeps as decimal digits (dBase N and F): Width
// characters with Scale of them after the point. Exact digits are the value
// itself (N); the others are those of a binary float (F).
struct TDecimalDigits {
  std::int32_t Width = 0;
  std::int32_t Scale = 0;
  bool Exact = false;
  bool operator==(const TDecimalDigits&) const = default;
};

class TFieldDef {
 public:
  TFieldDef(std::string name, TFieldType dataType, std::int32_t size, bool required)
      : FName(std::move(name)), FDataType(dataType), FSize(size), FRequired(required) {}

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType dataType) { FDataType = dataType; }
  // Characters for text kinds, bytes for ftBytes/ftVarBytes, 0 for the others.
  std::int32_t Size() const { return FSize; }
  void SetSize(std::int32_t size) { FSize = size; }
  std::int32_t Precision() const { return FPrecision; }
  void SetPrecision(std::int32_t precision) { FPrecision = precision; }
  bool Required() const { return FRequired; }
  void SetRequired(bool required) { FRequired = required; }
  // How the table keeps a number field, when as decimal digits.
  const std::optional<TDecimalDigits>& Digits() const { return FDigits; }
  void SetDigits(std::optional<TDecimalDigits> digits) { FDigits = digits; }
  // 1-based position in the definitions.
  std::int32_t FieldNo() const { return FFieldNo; }

 private:
  friend class TFieldDefs;
  std::string FName;
  TFieldType FDataType;
  std::int32_t FSize;
  std::int32_t FPrecision = 0;
  bool FRequired;
  std::optional<TDecimalDigits> FDigits;
  std::int32_t FFieldNo = 0;
};

class TFieldDefs {
 public:
  TFieldDef& Add(std::string name, TFieldType dataType, std::int32_t size = 0,
                 bool required = false);
  void Clear() { FItems.clear(); }
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  TFieldDef& operator[](int index) { return *FItems.at(static_cast<std::size_t>(index)); }
  const TFieldDef& operator[](int index) const {
    return *FItems.at(static_cast<std::size_t>(index));
  }

  // Names compare without regard to letter case; -1 / nullptr when absent.
  int IndexOf(std::string_view name) const;
  TFieldDef* Find(std::string_view name);
  const TFieldDef* Find(std::string_view name) const;

 private:
  void Renumber();
  std::vector<std::unique_ptr<TFieldDef>> FItems;
};

}  // namespace varkelo
