// Writing records of a table file: encoding values into a record image, the
// blank record, record locks for editing, writing an edited record back and
// appending under the protocol other programs on the same table follow (the
// header lock held while a free record number is locked and the header count
// raised by one, the record written under its own lock).
#include <algorithm>

#include "base/exceptions.h"
#include "dbf/core/dbf_common.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/core/lock_info.h"
#include "dbf/file/dbf_file.h"
#include "dbf/file/dbf_header_layout.h"

namespace varkelo {

namespace {

constexpr char kRecordLocked[] = "Record locked.";
constexpr char kHeaderLocked[] = "Table header locked.";
// Record numbers an append tries beyond the count before it gives up.
constexpr int kMaxAppendProbe = 4096;

// The bytes of a field inside a record image; empty when the definition does
// not lie inside it.
std::span<std::uint8_t> FieldBytes(std::span<std::uint8_t> record, std::int64_t offset,
                                   std::int64_t width) {
  if (offset < 1 || width <= 0 || offset + width > static_cast<std::int64_t>(record.size()))
    return {};
  return record.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
}

}  // namespace

void TDbfFile::SetNullBit(std::span<std::uint8_t> record, std::int32_t position, bool set) const {
  if (FNullField == nullptr || position < 0) return;
  const std::span<std::uint8_t> flags =
      FieldBytes(record, FNullField->Offset(), FNullField->StoredLength());
  const auto byteIndex = static_cast<std::size_t>(position / 8);
  if (byteIndex >= flags.size()) return;
  const auto mask = static_cast<std::uint8_t>(1u << (position % 8));
  flags[byteIndex] =
      static_cast<std::uint8_t>(set ? flags[byteIndex] | mask : flags[byteIndex] & ~mask);
}

void TDbfFile::SetFieldData(int column, TFieldType kind, const void* source,
                            std::span<std::uint8_t> record, bool nativeFormat) {
  if (column < 0 || column >= FFieldDefs.Count()) return;
  const TDbfFieldDef& def = FFieldDefs[column];
  const std::span<std::uint8_t> bytes = FieldBytes(record, def.Offset(), def.ReadWidth());
  if (def.Traits() == nullptr || bytes.empty()) return;
  const TFieldValueTarget target{bytes,      FDbfVersion,     FDateTimeHandling,
                                 def.Size(), def.Precision(), def.FieldName()};
  const TEncodeResult result = def.Traits()->Encode(target, {kind, source, nativeFormat});
  SetNullBit(record, def.NullPosition(), source == nullptr);
  if (result.HasLengthBit) SetNullBit(record, def.VarLengthPosition(), result.LengthBit);
}

void TDbfFile::InitRecord(std::span<std::uint8_t> record) {
  const auto size = static_cast<std::size_t>(RecordSize());
  if (FDefaultRecord.size() != size) {
    FDefaultRecord.assign(size, ' ');
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
      const TDbfFieldDef& def = FFieldDefs[i];
      const std::span<std::uint8_t> bytes =
          FieldBytes(FDefaultRecord, def.Offset(), def.StoredLength());
      if (def.Traits() != nullptr && def.Traits()->ZeroWhenBlank(FDbfVersion, def.Size()))
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
      if (FDbfVersion == xBaseVII && def.HasDefault()) {
        const std::span<const std::uint8_t> value = def.DefaultBuf();
        std::copy_n(value.begin(), std::min(value.size(), bytes.size()), bytes.begin());
      }
    }
  }
  std::copy_n(FDefaultRecord.begin(), std::min(size, record.size()), record.begin());
}

void TDbfFile::WriteLockInfo(std::span<std::uint8_t> record) {
  if (FLockField == nullptr) return;
  // The stamp never runs past the field, whatever its length.
  varkelo::WriteLockInfo(FieldBytes(record, FLockField->Offset(), FLockField->StoredLength()),
                         DbfGlobals().UserName(), FLockUserLen, CurrentLockStamp());
}

void TDbfFile::LockRecord(std::int32_t recNo, std::span<std::uint8_t> record) {
  if (!LockPage(recNo, false)) throw EDbfError(kRecordLocked);
  // From the file itself, past any read-ahead window: the edit starts from
  // what other programs last wrote.
  ReadBlock(record.data(), std::min(record.size(), static_cast<std::size_t>(RecordSize())),
            CalcPageOffset(recNo));
  FPreviousRecord.assign(record.begin(), record.end());
  if (FLockField == nullptr) return;
  WriteLockInfo(record);
  ResetError();
  WriteRecord(recNo, record.data());
  if (WriteError()) {
    UnlockPage(recNo);
    CheckWriteError();
  }
}

void TDbfFile::UnlockRecord(std::int32_t recNo, std::span<const std::uint8_t> record) {
  const std::span<const std::uint8_t> before = FPreviousRecord.size() == record.size()
                                                   ? std::span<const std::uint8_t>(FPreviousRecord)
                                                   : record;
  for (const auto& index : FIndexFiles) index->CheckUpdate(before, record);
  std::size_t done = 0;
  auto putBack = [&] {
    for (std::size_t i = 0; i < done; ++i) try {
        FIndexFiles[i]->UpdateKeys(recNo, record, before);
      } catch (const EDbfError&) {
      }
  };
  try {
    for (; done < FIndexFiles.size(); ++done) FIndexFiles[done]->UpdateKeys(recNo, before, record);
  } catch (...) {
    putBack();
    throw;
  }
  ResetError();
  WriteRecord(recNo, record.data());
  if (WriteError()) putBack();
  CheckWriteError();
  UnlockPage(recNo);
  FPreviousRecord.assign(record.begin(), record.end());
}

void TDbfFile::InsertKeys(std::int32_t recNo, std::span<const std::uint8_t> record) {
  std::size_t done = 0;
  try {
    for (; done < FIndexFiles.size(); ++done) FIndexFiles[done]->InsertKeys(recNo, record);
  } catch (...) {
    for (std::size_t i = 0; i < done; ++i) try {
        FIndexFiles[i]->RemoveKeys(recNo, record);
      } catch (const EDbfError&) {
      }
    throw;
  }
}

void TDbfFile::RemoveKeys(std::int32_t recNo, std::span<const std::uint8_t> record) {
  for (const auto& index : FIndexFiles) try {
      index->RemoveKeys(recNo, record);
    } catch (const EDbfError&) {
    }
}

void TDbfFile::LockHeader() {
  if (!LockPage(0, true)) throw EDbfError(kHeaderLocked);
  ReadHeader();
}

void TDbfFile::AddToHeaderCount(std::int32_t delta) {
  LockHeader();
  const std::span<std::uint8_t> header = Header();
  const auto count = static_cast<std::int32_t>(LoadU32LE(&header[kRecordCountAt]));
  StoreU32LE(&header[kRecordCountAt], static_cast<std::uint32_t>(std::max(count + delta, 0)));
  WriteHeader();
  UnlockPage(0);
}

void TDbfFile::ApplyAutoIncToBuffer(std::span<std::uint8_t> record) {
  if (!FAutoIncPresent) return;
  const bool shared = IsSharedAccess();
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    TDbfFieldDef& def = FFieldDefs[i];
    if (FDbfVersion != xBaseVII || def.NativeFieldType() != '+') continue;
    const std::int64_t at =
        kDBase7HeaderSize + std::int64_t{kDBase7DescriptorSize} * i + kDBase7AutoIncAt;
    const bool inHeader = at + 4 <= static_cast<std::int64_t>(Header().size());
    const std::uint32_t next =
        shared && inHeader ? LoadU32LE(&Header()[static_cast<std::size_t>(at)]) : def.AutoInc();
    const std::span<std::uint8_t> bytes = FieldBytes(record, def.Offset(), 4);
    if (!bytes.empty()) StoreRaw(bytes.data(), SwapIntBE(next ^ 0x80000000u));
    def.SetAutoInc(next + 1);
    if (inHeader) StoreU32LE(&Header()[static_cast<std::size_t>(at)], next + 1);
  }
}

std::int32_t TDbfFile::Insert(std::span<std::uint8_t> record) {
  // A distinct tag refuses before the header or an autoincrement value moves.
  for (const auto& index : FIndexFiles) index->CheckInsert(record);
  // The number is chosen under the header lock, read afresh: a number chosen
  // from a count read before it could be one that another program has
  // written and let go meanwhile, and the record would overwrite theirs.
  LockHeader();
  std::int32_t recNo = 0;
  bool recordLocked = false;
  try {
    const std::span<std::uint8_t> header = Header();
    const auto counted = static_cast<std::int32_t>(LoadU32LE(&header[kRecordCountAt]));
    recNo = std::max(RecordCount(), counted) + 1;
    // Another program appending holds the next number: take the one after it.
    // A lock the system refuses for another reason would refuse every number.
    for (int probe = 1; !LockPage(recNo, false); ++probe, ++recNo)
      if (probe == kMaxAppendProbe) throw EDbfError(kRecordLocked);
    recordLocked = true;
    ResetError();
    ApplyAutoIncToBuffer(record);
    InsertKeys(recNo, record);
    StoreU32LE(&header[kRecordCountAt], static_cast<std::uint32_t>(std::max(counted, 0) + 1));
    WriteHeader();
  } catch (...) {
    if (recordLocked) UnlockPage(recNo);
    // The header as the file has it: an autoincrement step taken here is dropped.
    ReadHeader();
    UnlockPage(0);
    ResetError();
    throw;
  }
  UnlockPage(0);
  if (!WriteError()) {
    WriteLockInfo(record);
    WriteRecord(recNo, record.data());
  }
  UnlockPage(recNo);
  if (WriteError()) {
    // The count must not announce a record that is not there, nor an index its keys.
    ResetError();
    RemoveKeys(recNo, record);
    AddToHeaderCount(-1);
    ResetError();
    throw EDbfWriteError(kWriteErrorMessage);
  }
  return recNo;
}

}  // namespace varkelo
