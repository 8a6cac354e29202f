// Field objects: one per field definition of an open dataset. A field reads and
// writes its value through the dataset's GetFieldData/SetFieldData in the value
// layouts below, and gives the text forms the copy run relies on.
//
// Value layouts exchanged with the dataset (native format):
//   ftString/ftFixedChar/ftWideString  NUL-terminated text, buffer Size + 1 bytes
//   ftSmallint int16   ftWord uint16   ftInteger/ftAutoInc int32   ftLargeint int64
//   ftBoolean int16 (1/0)   ftFloat/ftCurrency double (the amount)
//   ftBCD int64 (amount x 10 000)
//   ftDate int32 day number (1 = 1 Jan 0001); not native: double TDateTime
//   ftTime int32 milliseconds of the day   ftDateTime double TDateTime
//   ftBytes Size raw bytes   ftVarBytes uint16 length + Size bytes
//   blob kinds: presence only; contents through CreateBlobStream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "data/field_def.h"
#include "data/kinds/field_type.h"
#include "data/kinds/value_text.h"

namespace varkelo {

class TDataSet;

class TField {
 public:
  using TFieldNotifyEvent = std::function<void(TField&)>;

  TField(TDataSet& dataSet, const TFieldDef& def);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet& DataSet() const { return FDataSet; }
  const std::string& FieldName() const { return FFieldName; }
  // The label shown to users; the field name unless a label was set.
  const std::string& DisplayName() const {
    return FDisplayLabel.empty() ? FFieldName : FDisplayLabel;
  }
  void SetDisplayLabel(std::string label) { FDisplayLabel = std::move(label); }
  TFieldType DataType() const { return FDataType; }
  std::int32_t Size() const { return FSize; }
  std::int32_t Precision() const { return FPrecision; }
  // How the table keeps a number field, when as decimal digits: exact ones
  // are read through TDataSet::StoredDigits.
  const std::optional<TDecimalDigits>& Digits() const { return FDigits; }
  // 1-based position among the data fields.
  std::int32_t FieldNo() const { return FFieldNo; }
  // Position in the dataset's field list, from 0.
  int Index() const { return FIndex; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  bool Required() const { return FRequired; }
  // Whether text values go through the dataset's code page translation; off for
  // every field the framework creates.
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool transliterate) { FTransliterate = transliterate; }
  // Bytes a native value of this kind occupies (0 for blob kinds).
  std::int32_t DataSize() const;

  // Runs when a value is about to be stored (edit, insert and new-value states).
  TFieldNotifyEvent OnValidate;
  // Runs when the value has changed.
  TFieldNotifyEvent OnChange;

  // Raw exchange with the dataset; false / no value when the field is null.
  bool GetData(void* buffer, bool nativeFormat = true) const;
  void SetData(const void* buffer, bool nativeFormat = true);

  bool IsNull() const;
  // The value in one of its forms (data/kinds/value_text.h); the text lies
  // in `scratch` or in the dataset's record. The typed form of exact digits
  // comes from the record's stored text (TDataSet::StoredDigits).
  TValueText FormText(TValueForm form, std::string& scratch) const;
  std::string AsString() const;
  // AsString into `out`, whose room is reused: for reading many records.
  void AsStringTo(std::string& out) const;
  std::int32_t AsInteger() const;
  std::int64_t AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

  void SetAsString(std::string_view value);
  void SetAsInteger(std::int32_t value);
  void SetAsLargeInt(std::int64_t value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDateTime(TDateTime value);
  // Stores "no value".
  void Clear();

  // Called by the dataset before it stores a value.
  void Validate(const void* buffer);
  // Raises "Field %s cannot be modified, it is read-only." for a read-only field.
  void CheckReadOnly() const;
  // Asks the controls bound to this field to take the keyboard focus.
  void FocusControl();

 private:
  friend class TDataSet;
  [[noreturn]] void AccessError(std::string_view typeName) const;
  std::string BlobText() const;
  // SetAsString's ways: a text form of a number, logical, day or time, and
  // the bytes or contents of the kinds that take text as it is.
  void SetFromTextForm(std::string_view value);
  void SetBytes(std::string_view value);
  void SetBlobText(std::string_view value);

  TDataSet& FDataSet;
  std::string FFieldName;
  std::string FDisplayLabel;
  TFieldType FDataType;
  std::int32_t FSize;
  std::int32_t FPrecision;
  std::optional<TDecimalDigits> FDigits;
  std::int32_t FFieldNo;
  int FIndex = 0;
  bool FReadOnly = false;
  bool FRequired;
  bool FTransliterate = false;
};

// The ordered field objects of an open dataset.
class TFields {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TField& operator[](int index) const { return *FItems.at(static_cast<std::size_t>(index)); }
  // Case-insensitive; nullptr when absent.
  TField* FindField(std::string_view name) const;

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  friend class TDataSet;
  std::vector<std::unique_ptr<TField>> FItems;
};

}  // namespace varkelo
