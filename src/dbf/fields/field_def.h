// The definition of one table column as the file describes it (TDbfFieldDef):
// name, native type letter, field kind, size and precision normalised for the
// letter, offset in the record, null and length bits, and the dBase 7 default,
// minimum and maximum values; and the ordered list of them (TDbfFieldDefs),
// which carries the table family every definition's rules depend on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/kinds/field_type.h"
#include "dbf/core/xbase_version.h"
#include "dbf/fields/field_type_traits.h"

namespace varkelo {

class TFieldDef;
class TDbfFieldDefs;

class TDbfFieldDef {
 public:
  explicit TDbfFieldDef(TDbfFieldDefs& collection);
  TDbfFieldDef(const TDbfFieldDef&) = delete;
  TDbfFieldDef& operator=(const TDbfFieldDef&) = delete;

  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(std::string name) { FFieldName = std::move(name); }
  const std::string& GetDisplayName() const { return FFieldName; }

  TFieldType FieldType() const { return FFieldType; }
  // Derives the letter from the kind and gives the kind's default size.
  // Raises EDbfError when the table family has no letter for the kind.
  void SetFieldType(TFieldType fieldType);

  // Upper case; 0 while unknown.
  std::uint8_t NativeFieldType() const { return FNativeFieldType; }
  // Stores the letter (a..z upper-cased), derives the kind and normalises size and precision.
  void SetNativeFieldType(std::uint8_t letter);

  std::int32_t Size() const { return FSize; }
  void SetSize(std::int32_t size);
  // A character field of a table written by Clipper or Harbour, whose
  // length goes beyond the 255 of dBase (high byte in the decimal count).
  void SetClipperCharacterSize(std::int32_t size) { FSize = size; }
  std::int32_t Precision() const { return FPrecision; }
  void SetPrecision(std::int32_t precision);

  // The field's width in the record as its descriptor gives it (the size when not set).
  std::int32_t StoredLength() const { return FStoredLength >= 0 ? FStoredLength : FSize; }
  void SetStoredLength(std::int32_t length) { FStoredLength = length; }
  // The decimal count as the descriptor gives it (the precision when not
  // set): what a user compares with the file, not what decoding uses.
  std::int32_t StoredDecimals() const {
    return FStoredDecimals >= 0 ? FStoredDecimals : FPrecision;
  }
  void SetStoredDecimals(std::int32_t decimals) { FStoredDecimals = decimals; }
  // How many bytes from the offset decoding reads.
  std::int32_t ReadWidth() const;

  std::int32_t Offset() const { return FOffset; }
  void SetOffset(std::int32_t offset) { FOffset = offset; }
  std::int32_t NullPosition() const { return FNullPosition; }
  void SetNullPosition(std::int32_t position) { FNullPosition = position; }
  std::int32_t VarLengthPosition() const { return FVarLengthPosition; }
  void SetVarLengthPosition(std::int32_t position) { FVarLengthPosition = position; }
  bool Required() const { return FRequired; }
  void SetRequired(bool required) { FRequired = required; }
  bool IsSystemField() const { return FIsSystemField; }
  void SetIsSystemField(bool value) { FIsSystemField = value; }
  // Visual FoxPro's binary flag (NOCPTRANS): a memo holds bytes, not text of
  // the code page. Set before the letter, which derives the kind from it.
  bool IsBinary() const { return FBinary; }
  void SetIsBinary(bool value) { FBinary = value; }
  bool IsLockField() const { return FIsLockField; }
  void SetIsLockField(bool value) { FIsLockField = value; }
  std::uint32_t AutoInc() const { return FAutoInc; }
  void SetAutoInc(std::uint32_t value) { FAutoInc = value; }
  std::int32_t AutoIncStep() const { return FAutoIncStep; }
  void SetAutoIncStep(std::int32_t step) { FAutoIncStep = step; }
  // Index of the definition this one was copied from, or -1.
  std::int32_t CopyFrom() const { return FCopyFrom; }
  // Position in the list, from 0.
  int Index() const { return FIndex; }

  // The default, minimum and maximum values in record format: three buffers of
  // Size bytes, present after AllocBuffers.
  void AllocBuffers();
  void FreeBuffers();
  std::int32_t AllocSize() const { return FAllocSize; }
  std::span<std::uint8_t> DefaultBuf() { return Buffer(0); }
  std::span<std::uint8_t> MinBuf() { return Buffer(1); }
  std::span<std::uint8_t> MaxBuf() { return Buffer(2); }
  std::span<const std::uint8_t> DefaultBuf() const { return Buffer(0); }
  std::span<const std::uint8_t> MinBuf() const { return Buffer(1); }
  std::span<const std::uint8_t> MaxBuf() const { return Buffer(2); }
  bool HasDefault() const { return FHasDefault; }
  void SetHasDefault(bool value) { FHasDefault = value; }
  bool HasMin() const { return FHasMin; }
  void SetHasMin(bool value) { FHasMin = value; }
  bool HasMax() const { return FHasMax; }
  void SetHasMax(bool value) { FHasMax = value; }

  // True when the field's contents live in the memo file.
  bool IsBlob() const;
  TXBaseVersion GetDbfVersion() const;
  // The type table row of the letter; nullptr while the letter is unknown.
  const TFieldTypeTraits* Traits() const { return FTraits; }

  void Assign(const TDbfFieldDef& source);
  // From a framework definition (creating a table): name, kind, size,
  // precision and required flag; the letter follows from the kind.
  void AssignDb(const TFieldDef& source);

 private:
  friend class TDbfFieldDefs;

  void NativeToVCL();
  void VCLToNative();
  void CheckSizePrecision();
  void SetDefaultSize();
  std::span<std::uint8_t> Buffer(int which);
  std::span<const std::uint8_t> Buffer(int which) const;

  TDbfFieldDefs* FCollection;
  int FIndex = 0;
  const TFieldTypeTraits* FTraits = nullptr;

  std::int32_t FAutoIncStep = 0;
  std::string FFieldName;
  TFieldType FFieldType = ftUnknown;
  bool FIsSystemField = false;
  bool FBinary = false;
  std::int32_t FVarLengthPosition = -1;
  std::uint8_t FNativeFieldType = 0;
  std::vector<std::uint8_t> FValueBuffers;
  std::int32_t FSize = 0;
  std::int32_t FPrecision = 0;
  std::int32_t FStoredLength = -1;
  std::int32_t FStoredDecimals = -1;
  bool FHasDefault = false;
  bool FHasMin = false;
  bool FHasMax = false;
  std::int32_t FAllocSize = 0;
  std::int32_t FCopyFrom = -1;
  std::int32_t FOffset = 0;
  std::uint32_t FAutoInc = 0;
  bool FRequired = false;
  bool FIsLockField = false;
  std::int32_t FNullPosition = -1;
};

class TDbfFieldDefs {
 public:
  TDbfFieldDefs() = default;
  TDbfFieldDefs(const TDbfFieldDefs&) = delete;
  TDbfFieldDefs& operator=(const TDbfFieldDefs&) = delete;

  TDbfFieldDef& AddFieldDef();
  int Count() const { return static_cast<int>(FItems.size()); }
  TDbfFieldDef& Items(int index) { return *FItems.at(static_cast<std::size_t>(index)); }
  const TDbfFieldDef& Items(int index) const { return *FItems.at(static_cast<std::size_t>(index)); }
  TDbfFieldDef& operator[](int index) { return Items(index); }
  const TDbfFieldDef& operator[](int index) const { return Items(index); }
  void Clear() { FItems.clear(); }

  TXBaseVersion DbfVersion() const { return FDbfVersion; }
  void SetDbfVersion(TXBaseVersion version) { FDbfVersion = version; }

 private:
  std::vector<std::unique_ptr<TDbfFieldDef>> FItems;
  TXBaseVersion FDbfVersion = xUnknown;
};

}  // namespace varkelo
