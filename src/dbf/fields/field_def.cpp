#include "dbf/fields/field_def.h"

#include <algorithm>
#include <cstdio>

#include "base/exceptions.h"
#include "data/field_def.h"
#include "dbf/core/dbf_globals.h"

namespace varkelo {

namespace {

// The letter a kind is stored under when a table is created; 0 when the family has none.
std::uint8_t LetterForKind(TFieldType kind, TXBaseVersion v) {
  switch (kind) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return 'C';
    case ftSmallint:
    case ftWord:
    case ftFloat:
    case ftLargeint:
      return 'N';
    case ftInteger:
      return v == xBaseVII || v == xVisualFoxPro ? 'I' : 'N';
    case ftBoolean:
      return 'L';
    case ftCurrency:
    case ftBCD:
      return IsFoxKind(v) ? 'Y' : 0;
    case ftDate:
      return 'D';
    case ftDateTime:
      return v == xBaseVII ? '@' : IsFoxKind(v) ? 'T' : 'D';
    case ftAutoInc:
      return v == xVisualFoxPro ? 'I' : '+';
    case ftBlob:
      if (v == xBaseV || v == xBaseVII) return 'B';
      if (v == xFoxPro) return 'P';
      return v == xVisualFoxPro ? 'W' : 'M';
    case ftMemo:
      return 'M';
    case ftGraphic:
      return 'B';
    case ftDBaseOle:
      return 'G';
    case ftVarBytes:
      return v == xVisualFoxPro ? 'Q' : 0;
    default:
      return 0;
  }
}

}  // namespace

TDbfFieldDef::TDbfFieldDef(TDbfFieldDefs& collection) : FCollection(&collection) {}

TXBaseVersion TDbfFieldDef::GetDbfVersion() const {
  return FCollection->DbfVersion();
}

void TDbfFieldDef::SetNativeFieldType(std::uint8_t letter) {
  FNativeFieldType = NormaliseFieldLetter(letter);
  FTraits = FindFieldTypeTraits(FNativeFieldType);
  NativeToVCL();
  CheckSizePrecision();
}

void TDbfFieldDef::SetFieldType(TFieldType fieldType) {
  FFieldType = fieldType;
  VCLToNative();
  SetDefaultSize();
}

void TDbfFieldDef::SetSize(std::int32_t size) {
  FSize = size;
  CheckSizePrecision();
}

void TDbfFieldDef::SetPrecision(std::int32_t precision) {
  FPrecision = precision;
  CheckSizePrecision();
}

std::int32_t TDbfFieldDef::ReadWidth() const {
  if (FTraits != nullptr && FTraits->ReadsStoredWidth) return std::max(FSize, StoredLength());
  return FSize;
}

void TDbfFieldDef::NativeToVCL() {
  if (FTraits == nullptr) {
    FFieldType = ftUnknown;
    FNativeFieldType = 0;
    return;
  }
  const TXBaseVersion version = GetDbfVersion();
  // A letter this family does not accept leaves the kind as it was.
  if (!FTraits->Accepted(version)) return;
  FFieldType = FTraits->Kind(
      TKindQuery{version, FSize, FPrecision, FAutoIncStep, DbfGlobals().CurrencyAsBCD(), FBinary});
}

void TDbfFieldDef::VCLToNative() {
  const std::uint8_t letter = LetterForKind(FFieldType, GetDbfVersion());
  if (letter == 0) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "Cannot create field \"%s\", VCL field type %X not supported by DBF.",
                  GetDisplayName().c_str(), static_cast<unsigned>(FFieldType));
    throw EDbfError(message);
  }
  FNativeFieldType = letter;
  FTraits = FindFieldTypeTraits(letter);
}

void TDbfFieldDef::CheckSizePrecision() {
  if (FTraits != nullptr) FTraits->Normalise(GetDbfVersion(), FSize, FPrecision);
}

void TDbfFieldDef::SetDefaultSize() {
  const bool fourByteIntegers = GetDbfVersion() == xBaseVII || GetDbfVersion() == xVisualFoxPro;
  const auto sizeAndPrecision = [this](std::int32_t size, std::int32_t precision) {
    FSize = size;
    FPrecision = precision;
  };
  switch (FFieldType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      sizeAndPrecision(30, 0);
      break;
    case ftSmallint:
      sizeAndPrecision(4, 0);
      break;
    case ftWord:
      sizeAndPrecision(5, 0);
      break;
    case ftInteger:
    case ftAutoInc:
      sizeAndPrecision(fourByteIntegers ? 4 : 9, 0);
      break;
    case ftLargeint:
      sizeAndPrecision(18, 0);
      break;
    case ftFloat:
      sizeAndPrecision(18, 8);
      break;
    case ftCurrency:
    case ftBCD:
      sizeAndPrecision(8, 4);
      break;
    default:
      break;
  }
  CheckSizePrecision();
}

bool TDbfFieldDef::IsBlob() const {
  return FTraits != nullptr && FTraits->IsBlob(GetDbfVersion());
}

void TDbfFieldDef::AllocBuffers() {
  if (FAllocSize == FSize) return;
  const std::size_t each = static_cast<std::size_t>(std::max<std::int32_t>(FSize, 0));
  FValueBuffers.assign(3 * each, 0);
  FAllocSize = FSize;
}

void TDbfFieldDef::FreeBuffers() {
  FValueBuffers.clear();
  FValueBuffers.shrink_to_fit();
  FAllocSize = 0;
}

std::span<std::uint8_t> TDbfFieldDef::Buffer(int which) {
  if (FValueBuffers.empty()) return {};
  const std::size_t each = FValueBuffers.size() / 3;
  return std::span<std::uint8_t>(FValueBuffers)
      .subspan(static_cast<std::size_t>(which) * each, each);
}

std::span<const std::uint8_t> TDbfFieldDef::Buffer(int which) const {
  if (FValueBuffers.empty()) return {};
  const std::size_t each = FValueBuffers.size() / 3;
  return std::span<const std::uint8_t>(FValueBuffers)
      .subspan(static_cast<std::size_t>(which) * each, each);
}

void TDbfFieldDef::Assign(const TDbfFieldDef& source) {
  if (&source == this) return;
  FFieldName = source.FFieldName;
  FFieldType = source.FFieldType;
  FNativeFieldType = source.FNativeFieldType;
  FTraits = source.FTraits;
  FSize = source.FSize;
  FPrecision = source.FPrecision;
  FStoredLength = source.FStoredLength;
  FRequired = source.FRequired;
  FIsLockField = source.FIsLockField;
  FIsSystemField = source.FIsSystemField;
  FBinary = source.FBinary;
  FNullPosition = source.FNullPosition;
  FVarLengthPosition = source.FVarLengthPosition;
  FOffset = source.FOffset;
  FAutoInc = source.FAutoInc;
  FAutoIncStep = source.FAutoIncStep;
  FHasDefault = source.FHasDefault;
  FHasMin = source.FHasMin;
  FHasMax = source.FHasMax;
  AllocBuffers();
  if (!source.FValueBuffers.empty() && source.FValueBuffers.size() == FValueBuffers.size())
    FValueBuffers = source.FValueBuffers;
  FCopyFrom = source.Index();
}

void TDbfFieldDef::AssignDb(const TFieldDef& source) {
  FFieldName = source.Name();
  FFieldType = source.DataType();
  if (FFieldType != ftCurrency && FFieldType != ftBCD) FSize = source.Size();
  FPrecision = source.Precision();
  FRequired = source.Required();
  FIsLockField = false;
  FIsSystemField = false;
  FStoredLength = -1;
  VCLToNative();
  if (FSize != 0)
    CheckSizePrecision();
  else
    SetDefaultSize();
  AllocBuffers();
  FHasDefault = false;
  FHasMin = false;
  FHasMax = false;
  FOffset = 0;
  FAutoInc = 0;
  FAutoIncStep = 0;
}

TDbfFieldDef& TDbfFieldDefs::AddFieldDef() {
  FItems.push_back(std::make_unique<TDbfFieldDef>(*this));
  FItems.back()->FIndex = static_cast<int>(FItems.size()) - 1;
  return *FItems.back();
}

}  // namespace varkelo
