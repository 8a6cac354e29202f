/*
 * Opens and closes a dBase or FoxPro table. Open reads the fixed header, classifies the version,
 * corrects a header or record length that disagrees with the descriptors, and decodes the field
 * descriptors, along with the dBase 7 field properties and the Visual FoxPro backlink. It then
 * attaches the memo file and any production or compound index, and opens the index files. The
 * order matters: the corrected header length bounds descriptor reading, the fields decide whether
 * a memo is needed, and the backlink decides the container fields that key expressions are read
 * against. Header changes made along the way are gathered in one flag and written once, and
 * warnings and notes collect in FOpenWarnings and FIndexNotes.
 */
#include "dbf/file/dbf_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "base/ascii_case.h"
#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_lookup.h"
#include "base/same_text.h"
#include "codepage/ascii_letters.h"
#include "codepage/code_page.h"
#include "codepage/language_driver.h"
#include "data/kinds/messages.h"
#include "dbf/core/dbf_common.h"
#include "dbf/core/dbf_globals.h"
#include "dbf/fields/field_decode.h"
#include "dbf/file/dbf_header_layout.h"
#include "dbf/file/field_descriptor.h"
#include "dbf/memo/memo_file_variants.h"

namespace varkelo {

namespace {

// Compared with the version byte once its memo bit is masked off, so 0x83 matches as well.
constexpr std::uint8_t kClipperVersionByte = 0x03;
constexpr int kMaxFieldCount = 4095;
// Size of the lock stamp a _DBASELOCK field must hold; the rest of the field is room for a user
// name.
constexpr std::int32_t kLockInfoSize = 8;

constexpr char kLockFieldName[] = "_DBASELOCK";

// Memory modes have no file on disk: there is no case-insensitive lookup, the memo uses
// FMemoStream and no index is attached.
bool IsMemoryModeOf(TPagedFileMode mode) {
  return mode == pfMemoryCreate || mode == pfMemoryOpen;
}

std::string WithExtension(const std::string& fileName, const std::string& extension) {
  return std::filesystem::path(fileName).replace_extension(extension).string();
}

// Only the final name component decides, so an upper-case directory does not make the extensions
// upper case.
bool FileNameIsUpperCase(const std::string& fileName) {
  return IsAnsiUpperCase(std::filesystem::path(fileName).filename().string());
}

// A Visual FoxPro database container keeps its memos in a .dct, not a .fpt.
bool IsDatabaseContainerName(const std::string& fileName) {
  return SameText(std::filesystem::path(fileName).extension().string(), ".dbc");
}

}  // namespace

TDbfFile::TDbfFile() = default;

TDbfFile::~TDbfFile() {
  Close();
}

void TDbfFile::Open() {
  if (IsActive()) return;
  // Reset here because the zero-length case below and a declined index link set it again.
  FForceClose = false;
  FOpenWarnings.clear();
  OpenFile();
  // A file just made has nothing to read yet.
  if (FileCreated()) return;

  SetHeaderSize(kMainHeaderSize);
  // The language byte takes part, so the same version byte may classify differently.
  FDbfVersion = ClassifyVersionByte(Header()[kVersionAt], Header()[kLanguageIdAt]);
  if (FDbfVersion == xUnknown) throw EDbfError(kInvalidDbfFile);
  FFieldDefs.SetDbfVersion(FDbfVersion);

  std::int32_t headerLength = LoadU16LE(&Header()[kHeaderLengthAt]);
  std::int32_t recordLength = LoadU16LE(&Header()[kRecordLengthAt]);
  // Checked before the zero-length case, so that such a file raises its own message rather than
  // opening empty.
  if (IsCompressedTable(headerLength, recordLength))
    throw EDbfError(
        FormatMessage(kCompressedTable, {std::filesystem::path(FileName()).filename().string()}));
  // A zero header or record length opens with no fields and no records, marked for forced close.
  if (headerLength == 0 || recordLength == 0) {
    FFieldDefs.Clear();
    SetHeaderSize(0);
    SetRecordSize(0);
    FForceClose = true;
    return;
  }
  // The header must hold the fixed part and at least the terminator of the
  // descriptors; a shorter one would have them read from the records.
  if (headerLength < (FDbfVersion == xBaseVII ? kDBase7HeaderSize : kMainHeaderSize) + 1)
    throw EDbfError(kInvalidDbfFile);

  // May grow the header length past the stored one when the descriptors run on beyond it; the
  // record length below is then checked against the grown header.
  headerLength = HeaderLengthOfTheDescriptors(headerLength);
  SetHeaderSize(headerLength);
  recordLength = RecordLengthOfTheFields(headerLength, recordLength);
  SetRecordSize(recordLength);
  bool modified = false;
  const std::int32_t count = RecordCount();
  // The count RecordCount gives replaces a differing stored count, and the header is written once
  // at the end.
  if (count != static_cast<std::int32_t>(LoadU32LE(&Header()[kRecordCountAt]))) {
    StoreU32LE(&Header()[kRecordCountAt], static_cast<std::uint32_t>(count));
    modified = true;
  }
  // The code page must be known before the descriptors are decoded, since field names are decoded
  // in FUseCodePage.
  DetermineCodePage();
  const std::int64_t descriptorsEnd = ReadFieldDefs(headerLength, recordLength);
  // Only a table with no code page of its own is switched to UTF-8, and only when its text reads
  // as UTF-8.
  if (FCodePageSource == csDefault && TextIsUtf8()) {
    FUseCodePage = kUtf8CodePage;
    FCodePageSource = csUtf8Text;
    FOpenWarnings.emplace_back(kTextReadAsUtf8);
  }
  // descriptorsEnd is where reading stopped, which for Visual FoxPro is where the backlink path
  // starts.
  if (FDbfVersion == xVisualFoxPro) ReadBacklink(descriptorsEnd, headerLength);
  // Must come before the index checks, because a compound index is built on KeyFields, which
  // prefers container fields.
  ReadContainerFields();
  if (OpenMemoFile()) modified = true;
  if (CheckProductionIndex()) modified = true;
  if (modified) WriteHeader();
  // Indexes open after WriteHeader, so they read a header that has already been corrected.
  OpenIndexFiles();
}

void TDbfFile::Close() {
  if (!IsActive()) return;
  // Index files write as they change: closing them writes nothing more.
  FIndexNames.clear();
  // FMdxFile points into FIndexFiles and is cleared together with it.
  FMdxFile = nullptr;
  FIndexFiles.clear();
  FIndexNotes.clear();
  FContainerFields.reset();
  if (FMemoFile) {
    FMemoFile->Close();
    FMemoFile.reset();
  }
  CloseFile();
  FFileLangId = 0;
  FBacklink.clear();
  FDefaultRecord.clear();
}

// Bytes past the end of the file read as zeros: asking for 32 bytes where 10 remain gives the 10
// bytes and then 22 zeros.
void TDbfFile::ReadBytes(std::int64_t offset, std::span<std::uint8_t> destination) {
  const std::size_t got = ReadBlock(destination.data(), destination.size(), offset);
  std::fill(destination.begin() + static_cast<std::ptrdiff_t>(got), destination.end(),
            std::uint8_t{0});
}

// Applies only to files with a .dbc extension that do not classify as Visual FoxPro.
bool TDbfFile::IsCompressedTable(std::int32_t headerLength, std::int32_t recordLength) {
  // Such files keep the name of a Visual FoxPro container, and their records,
  // imploded, take less room than the count says.
  if (!IsDatabaseContainerName(FileName()) || FDbfVersion == xVisualFoxPro) return false;
  const std::int64_t stored = LoadU32LE(&Header()[kRecordCountAt]);
  // For example, 1000 records of 100 bytes with only 50,000 bytes after the header count as
  // compressed.
  return FileSize() - headerLength < stored * recordLength;
}

std::int32_t TDbfFile::HeaderLengthOfTheDescriptors(std::int32_t headerLength) {
  const bool dbase7 = FDbfVersion == xBaseVII;
  const std::int32_t headerPart = dbase7 ? kDBase7HeaderSize : kMainHeaderSize;
  const std::int32_t descriptorSize = dbase7 ? kDBase7DescriptorSize : kDescriptorSize;
  // Number of whole descriptor slots the stored header length leaves after the fixed part.
  const std::int32_t maxCount = (headerLength - headerPart) / descriptorSize;
  std::array<std::uint8_t, kDBase7DescriptorSize> d{};
  const std::span<std::uint8_t> descriptor =
      std::span(d).first(static_cast<std::size_t>(descriptorSize));
  // Inside the header a terminator ends the descriptors where it stands.
  for (std::int32_t index = 0; index < maxCount; ++index) {
    std::uint8_t first = 0;
    ReadBytes(headerPart + std::int64_t{index} * descriptorSize, std::span(&first, 1));
    if (first == kDescriptorTerminator) return headerLength;
  }
  // A header without room for one descriptor is damaged, not short.
  if (maxCount == 0) return headerLength;
  // A header filled with descriptors is followed by records, which no
  // descriptor resembles; descriptors that run on end in a terminator.
  const std::int64_t limit = std::min<std::int64_t>(FileSize(), 0xFFFF);
  // Scans on in descriptor-size steps from the end of the header's slots, expecting each step to
  // be a descriptor or the terminator.
  for (std::int64_t at = headerPart + std::int64_t{maxCount} * descriptorSize; at < limit;
       at += descriptorSize) {
    std::uint8_t first = 0;
    ReadBytes(at, std::span(&first, 1));
    if (first == kDescriptorTerminator) {
      // Still inside the header: the header's own terminator.
      if (at < headerLength) return headerLength;
      // The new length takes in the terminator byte and, for Visual FoxPro, the backlink after it.
      const std::int64_t end = at + 1 + (FDbfVersion == xVisualFoxPro ? kBacklinkSize : 0);
      if (end > std::min<std::int64_t>(FileSize(), 0xFFFF)) return headerLength;
      FOpenWarnings.push_back(FormatMessage(kDescriptorsPastHeader,
                                            {std::to_string(headerLength), std::to_string(at)}));
      // The header length grows to cover the run-on descriptors, and a warning gives both lengths.
      return static_cast<std::int32_t>(end);
    }
    ReadBytes(at, descriptor);
    // The first slot that does not look like a descriptor is taken for a record, and the stored
    // length is kept.
    if (!LooksLikeDescriptor(descriptor)) return headerLength;
  }
  return headerLength;
}

// Rejects first bytes that start a record or end the file, namely 0, space, '*' and 0x1A, then
// requires a known field type letter.
bool TDbfFile::LooksLikeDescriptor(std::span<const std::uint8_t> descriptor) const {
  const TDescriptorLayout& layout =
      FDbfVersion == xBaseVII ? kDBase7DescriptorLayout : kDescriptorLayout;
  const std::uint8_t first = descriptor[0];
  if (first == 0 || first == ' ' || first == '*' || first == 0x1A) return false;
  return FindFieldTypeTraits(NormaliseFieldLetter(descriptor[layout.TypeAt])) != nullptr;
}

std::int32_t TDbfFile::RecordLengthOfTheFields(std::int32_t headerLength,
                                               std::int32_t recordLength) {
  const bool dbase7 = FDbfVersion == xBaseVII;
  const std::int32_t headerPart = dbase7 ? kDBase7HeaderSize : kMainHeaderSize;
  const std::int32_t descriptorSize = dbase7 ? kDBase7DescriptorSize : kDescriptorSize;
  const TDescriptorLayout& layout = dbase7 ? kDBase7DescriptorLayout : kDescriptorLayout;
  const std::int32_t maxCount = (headerLength - headerPart) / descriptorSize;
  std::array<std::uint8_t, kDBase7DescriptorSize> d{};
  const std::span<std::uint8_t> descriptor =
      std::span(d).first(static_cast<std::size_t>(descriptorSize));
  // Starts at 1 for the deletion flag byte that leads every record.
  std::int64_t sum = 1;
  for (std::int32_t index = 0; index < maxCount; ++index) {
    ReadBytes(headerPart + std::int64_t{index} * descriptorSize, descriptor);
    if (descriptor[0] == kDescriptorTerminator) break;
    sum += descriptor[layout.LengthAt];
    // FoxPro keeps the high byte of a long character field's length in its decimals byte.
    if (IsFoxKind(FDbfVersion) && NormaliseFieldLetter(descriptor[layout.TypeAt]) == 'C')
      sum += descriptor[layout.DecimalsAt] * 256;
  }
  // Only a stored length exactly one short of the fields' sum is corrected; any other mismatch is
  // left alone.
  if (sum != std::int64_t{recordLength} + 1) return recordLength;
  // The stored count's records at the fields' length fill the file exactly,
  // with or without the end-of-file marker.
  const std::int64_t stored = LoadU32LE(&Header()[kRecordCountAt]);
  const std::int64_t data = FileSize() - headerLength;
  // For example, fields summing to 41 with 100 records need 4100 or 4101 data bytes before the
  // stored 40 becomes 41.
  if (stored <= 0 || (data != stored * sum && data != stored * sum + 1)) return recordLength;
  FOpenWarnings.push_back(
      FormatMessage(kRecordLengthShort, {std::to_string(recordLength), std::to_string(sum)}));
  return static_cast<std::int32_t>(sum);
}

// Clears every field-derived pointer and flag first, so that a reopen carries nothing over from
// the previous layout.
std::int64_t TDbfFile::ReadFieldDefs(std::int32_t headerLength, std::int32_t recordLength) {
  FFieldDefs.Clear();
  FLockField = nullptr;
  FNullField = nullptr;
  FLockUserLen = 0;
  FAutoIncPresent = false;
  const bool dbase7 = FDbfVersion == xBaseVII;
  const std::int32_t headerPart = dbase7 ? kDBase7HeaderSize : kMainHeaderSize;
  const std::int32_t descriptorSize = dbase7 ? kDBase7DescriptorSize : kDescriptorSize;
  const std::int32_t maxCount = (headerLength - headerPart) / descriptorSize;

  // A table of no fields (the attribute table of a shapefile that has only
  // geometry) holds the terminator alone.
  std::uint8_t first = 0;
  ReadBytes(headerPart, std::span(&first, 1));
  // A lone terminator gives a table of no fields, and descriptor reading ends one byte after the
  // fixed part.
  if (first == kDescriptorTerminator) return headerPart + 1;
  if (maxCount < 1) throw EDbfError(kInvalidDbfFile);
  // Clipper writes 0x03 (0x83 with memos) whatever its language byte, which
  // makes the table read as dBase IV when the byte is not 0.
  const bool clipperVersion =
      FDbfVersion == xBaseIII || (Header()[kVersionAt] & 0x7F) == kClipperVersionByte;
  const bool clipperLengths = clipperVersion && HasClipperLengths(maxCount, recordLength);

  std::array<std::uint8_t, kDBase7DescriptorSize> d{};
  const std::span<std::uint8_t> descriptor =
      std::span(d).first(static_cast<std::size_t>(descriptorSize));
  // Field offsets start at 1 past the deletion flag; bit numbers slots in the null-flags field and
  // is shared by varying-length and null bits.
  std::int32_t offset = 1;
  std::int32_t bit = 0;
  std::int64_t position = headerPart;
  // The first descriptor is always decoded, since its first byte was checked above; the loop then
  // stops at the slot count or at a terminator.
  for (std::int32_t index = 1;;) {
    ReadBytes(headerPart + std::int64_t{index - 1} * descriptorSize, descriptor);
    position = headerPart + std::int64_t{index} * descriptorSize;
    const TFieldDescriptor field =
        DecodeFieldDescriptor(descriptor, FDbfVersion, FUseCodePage, clipperLengths);
    AddFieldDef(field, offset, bit, recordLength);
    offset += field.Length;

    ++index;
    if (index > maxCount) break;
    std::uint8_t next = 0;
    ReadBytes(position, std::span(&next, 1));
    if (next == kDescriptorTerminator) {
      // The returned position lies past the terminator, or at the end of the last slot when the
      // slots ran out first.
      ++position;
      break;
    }
  }

  // A 16-bit header length holds at most 2046 descriptors, so this guards
  // the limit rather than meeting it.
  if (FFieldDefs.Count() > kMaxFieldCount) {
    char message[96];
    std::snprintf(message, sizeof message, "Invalid field count: %d (must be between 1 and %d).",
                  FFieldDefs.Count(), kMaxFieldCount);
    throw EDbfError(message);
  }
  // dBase 7 properties are read only when a whole properties header fits before the header ends.
  if (dbase7 && position + kPropertiesHeaderSize < headerLength)
    ReadFieldProperties(position, headerLength);
  return position;
}

void TDbfFile::AddFieldDef(const TFieldDescriptor& field, std::int32_t offset, std::int32_t& bit,
                           std::int32_t recordLength) {
  TDbfFieldDef& def = FFieldDefs.AddFieldDef();
  def.SetFieldName(field.Name);
  def.SetOffset(offset);
  def.SetSize(field.Length);
  def.SetPrecision(field.Decimals);
  def.SetAutoInc(field.AutoInc);
  def.SetIsBinary(field.Binary);
  def.SetNativeFieldType(field.Type);
  def.SetIsSystemField(field.System);
  if (field.ClipperCharacter) def.SetClipperCharacterSize(field.Length);
  def.SetStoredLength(field.Length);
  def.SetStoredDecimals(field.Decimals);
  // A nullable varying-length field takes two consecutive bits, its length bit first: bits n and
  // n+1.
  if (field.HasLengthBit) def.SetVarLengthPosition(bit++);
  if (field.Nullable) def.SetNullPosition(bit++);
  if (field.Name.empty() || def.FieldType() == ftUnknown) throw EDbfError(kInvalidFieldDefinition);
  // Whatever decoding reads of the field must lie inside the record.
  if (offset + std::max({field.Length, def.Size(), def.ReadWidth()}) > recordLength)
    throw EDbfError(kInvalidFieldDefinition);

  if (field.AutoIncrements) FAutoIncPresent = true;
  if (field.Name == kLockFieldName) {
    // Shorter than the lock stamp it must hold, it is an ordinary field.
    if (field.Length >= kLockInfoSize) {
      FLockField = &def;
      // The user name gets the bytes after the stamp, limited by the global length: a 24-byte
      // field gives 16 unless UserNameLen is smaller.
      FLockUserLen = std::min(field.Length - kLockInfoSize, DbfGlobals().UserNameLen());
    }
  } else if (FDbfVersion == xVisualFoxPro && field.Name == kNullFlagsName) {
    FNullField = &def;
  }
}

// Reads only in the pre-dBase 7 descriptor layout, matching the Clipper-family tables it is used
// for.
bool TDbfFile::HasClipperLengths(std::int32_t maxCount, std::int32_t recordLength) {
  // Clipper and Harbour keep the high byte of a long character field's
  // length in its decimal count. Taken so only where the lengths then add
  // up to the record length and the plain reading does not, so that no
  // other table changes meaning.
  std::int64_t plain = 1;
  std::int64_t clipper = 1;
  std::array<std::uint8_t, kDescriptorSize> d{};
  for (std::int32_t index = 0; index < maxCount; ++index) {
    ReadBytes(kMainHeaderSize + std::int64_t{index} * kDescriptorSize, d);
    if (d[0] == kDescriptorTerminator) break;
    const std::uint8_t length = d[kDescriptorLayout.LengthAt];
    plain += length;
    clipper += length + (NormaliseFieldLetter(d[kDescriptorLayout.TypeAt]) == 'C'
                             ? d[kDescriptorLayout.DecimalsAt] * 256
                             : 0);
  }
  // For example, one character field with length byte 44 and decimals 1 gives a plain sum of 45
  // and a Clipper sum of 301, and is taken only if the record length is 301.
  return clipper != plain && clipper == recordLength && plain != recordLength;
}

// Both the entry offsets and the data offsets are counted from position, the start of the
// properties block.
void TDbfFile::ReadFieldProperties(std::int64_t position, std::int32_t headerLength) {
  std::array<std::uint8_t, kPropertiesHeaderSize> head{};
  ReadBytes(position, head);
  const std::uint16_t entryCount = LoadU16LE(&head[kPropertyCountAt]);
  const std::uint16_t firstEntry = LoadU16LE(&head[kFirstPropertyAt]);
  for (std::int64_t k = 0; k < entryCount; ++k) {
    const std::int64_t at = position + firstEntry + k * kPropertyEntrySize;
    // The properties lie inside the header; what follows it is records.
    if (at + kPropertyEntrySize > headerLength) break;
    std::array<std::uint8_t, kPropertyEntrySize> entry{};
    ReadBytes(at, entry);
    const std::uint16_t fieldNo = LoadU16LE(&entry[kPropertyFieldNoAt]);
    // Entries whose field number is outside 1..Count are skipped.
    if (fieldNo < 1 || fieldNo > FFieldDefs.Count()) continue;
    TDbfFieldDef& def = FFieldDefs[fieldNo - 1];
    def.AllocBuffers();
    std::span<std::uint8_t> buffer;
    switch (entry[kPropertyKindAt]) {
      // Kind 1 marks the field required, kinds 2–4 fill its min, max or default buffer, and any
      // other kind is skipped.
      case 1:
        def.SetRequired(true);
        continue;
      case 2:
        def.SetHasMin(true);
        buffer = def.MinBuf();
        break;
      case 3:
        def.SetHasMax(true);
        buffer = def.MaxBuf();
        break;
      case 4:
        def.SetHasDefault(true);
        buffer = def.DefaultBuf();
        break;
      default:
        continue;
    }
    // Data longer than the field's buffer is cut to the buffer size.
    const std::size_t length =
        std::min<std::size_t>(LoadU16LE(&entry[kPropertyLengthAt]), buffer.size());
    ReadBytes(position + LoadU16LE(&entry[kPropertyDataAt]), buffer.first(length));
  }
}

void TDbfFile::ReadBacklink(std::int64_t position, std::int32_t headerLength) {
  // A header just long enough for its descriptors ends their reading before
  // the terminator: the path begins behind it all the same.
  std::uint8_t first = 0;
  ReadBytes(position, std::span(&first, 1));
  if (first == kDescriptorTerminator) ++position;
  // Only what the header holds: a short header gives a shorter (or no) path.
  const std::int64_t length = std::clamp<std::int64_t>(headerLength - position, 0, kBacklinkSize);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  ReadBytes(position, bytes);
  // The path ends at the first NUL, or at the end of the bytes read.
  FBacklink.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
}

// Returns true when the header's version byte must be written: always for the dBase family, where
// the memo bit is set or cleared, and never otherwise.
bool TDbfFile::OpenMemoFile() {
  const bool dbase = IsDbaseFamily(FDbfVersion);
  if (!HasBlob()) {
    if (!dbase) return false;
    Header()[kVersionAt] &= 0x7F;
    return true;
  }
  const std::string memoName = WithExtension(FileName(), GetMemoExt());
  const bool memory = IsMemoryModeOf(Mode());
  // The memo file is looked up whatever its letter case, and the name found is the one opened.
  const std::optional<std::string> existing =
      memory ? std::nullopt : FindFileIgnoringCase(memoName);
  if (!memory && !existing && FOnMemoMissing) {
    bool open = true;
    const std::string name = std::filesystem::path(memoName).filename().string();
    // The callback may set open to false, which refuses the table rather than opening it without
    // its memos.
    FOnMemoMissing(name, open);
    if (!open) throw EMemoFileMissing(FormatMessage(kMissingMemoFile, {name}));
  }
  // 0x8B is dBase IV with memo, also where a zero language byte made the
  // table dBase III: its memo blocks are dBase IV blocks.
  const bool dbase4Memo = FDbfVersion == xBaseIII && (Header()[kVersionAt] & 0x7F) == 0x0B;
  FMemoFile =
      NewMemoFile(dbase4Memo ? xBaseIV : FDbfVersion, !memory && Mode() == pfReadOnly && !existing);
  FMemoFile->SetFileName(existing.value_or(memoName));
  FMemoFile->SetMode(Mode());
  if (memory) FMemoFile->SetMemoryStream(FMemoStream);
  FMemoFile->SetAutoCreate(true);
  FMemoFile->SetMemoRecordSize(0);
  // Version bytes 0x03 and 0x83 announce dBase III memos, also in a table
  // with a language driver (which reads as dBase IV).
  FMemoFile->SetWritesDbaseIIIBlocks(dbase && FDbfVersion != xBaseVII &&
                                     (Header()[kVersionAt] & 0x08) == 0);
  FMemoFile->Open();
  if (!dbase) return false;
  Header()[kVersionAt] |= 0x80;
  return true;
}

// Returns true only when the index link byte has been cleared and the header must be written;
// FoxPro tables never change it here.
bool TDbfFile::CheckProductionIndex() {
  FProductionIndexName.clear();
  if (IsFoxKind(FDbfVersion)) {
    CheckStructuralIndex();
    return false;
  }
  if (!IsDbaseFamily(FDbfVersion) || Header()[kProductionIndexAt] == 0) return false;
  // Memory storage has no index stream here: the table opens without one.
  if (IsMemoryModeOf(Mode())) return false;
  const std::string indexName =
      WithExtension(FileName(), FileNameIsUpperCase(FileName()) ? ".MDX" : ".mdx");
  if (const std::optional<std::string> existing = FindFileIgnoringCase(indexName)) {
    auto index = std::make_unique<TDbaseIndexFile>(*this);
    index->SetOnLocaleError(FOnLocaleError);
    AddProductionIndex(std::move(index), *existing);
    // When a .mdx is found, a .cdx beside it is only noted, not opened.
    if (const std::optional<std::string> compound = FindCompoundIndex())
      FIndexNotes.push_back(FormatMessage(
          kCompoundIndexBeside,
          {std::filesystem::path(*compound).filename().string(), FProductionIndexName}));
    return false;
  }
  // Clipper-family tools flag their FoxPro compound index in the same byte;
  // unlinking it would leave their .cdx stale.
  if (const std::optional<std::string> compound = FindCompoundIndex()) {
    AddCompoundIndex(*compound);
    return false;
  }
  bool deleteLink = true;
  // The callback may keep the link, which leaves the header untouched and marks the table for
  // forced close; by default the link is cleared.
  if (FOnIndexMissing) FOnIndexMissing(deleteLink);
  if (!deleteLink) {
    FForceClose = true;
    return false;
  }
  Header()[kProductionIndexAt] = 0;
  return true;
}

void TDbfFile::CheckStructuralIndex() {
  // Only tables flagged for a structural index and not in memory look for a .cdx.
  if ((Header()[kProductionIndexAt] & kStructuralIndexFlag) == 0 || IsMemoryModeOf(Mode())) return;
  // Without its .cdx the table is read as it is; the flag is FoxPro's to keep.
  if (const std::optional<std::string> existing = FindCompoundIndex()) AddCompoundIndex(*existing);
}

std::optional<std::string> TDbfFile::FindCompoundIndex() const {
  return FindFileIgnoringCase(
      WithExtension(FileName(), FileNameIsUpperCase(FileName()) ? ".CDX" : ".cdx"));
}

void TDbfFile::AddCompoundIndex(const std::string& fileName) {
  AddProductionIndex(std::make_unique<TCdxFile>(KeyFields()), fileName);
}

void TDbfFile::ReadContainerFields() {
  FContainerFields.reset();
  // Container fields are asked for only when there is a backlink and a callback; a failure leaves
  // a note and keys read the table's own fields.
  if (FBacklink.empty() || !FOnContainerFields) return;
  std::string problem;
  FContainerFields = FOnContainerFields(*this, problem);
  if (!FContainerFields)
    FIndexNotes.push_back(FormatMessage(kContainerNotUsed, {FBacklink, problem}));
}

const TTableFieldAccess& TDbfFile::KeyFields() const {
  if (FContainerFields) return *FContainerFields;
  return *this;
}

void TDbfFile::NoteUncompiledTags(const TIndexFile& index) {
  const std::string fileName = std::filesystem::path(index.FileName()).filename().string();
  for (int i = 0; i < index.TagCount(); ++i)
    if (const TIndexTagInfo& tag = index.Tag(i); !tag.CompileError.empty())
      FIndexNotes.push_back(FormatMessage(kTagNotCompiled, {tag.Name, fileName, tag.CompileError}));
}

// Only registers the index; OpenIndexFiles opens it. FMdxFile then points at the object that
// FIndexFiles owns.
void TDbfFile::AddProductionIndex(std::unique_ptr<TIndexFile> index, const std::string& fileName) {
  FProductionIndexName = std::filesystem::path(fileName).filename().string();
  index->SetFileName(fileName);
  index->SetMode(Mode());
  FMdxFile = index.get();
  FIndexFiles.push_back(std::move(index));
}

void TDbfFile::OpenIndexFiles() {
  // Skips indexes already open, so a later call opens only those added since.
  for (auto it = FIndexFiles.begin(); it != FIndexFiles.end();) {
    if ((*it)->Opened()) {
      ++it;
      continue;
    }
    // The raw pointer is taken before the move, so that a failed index can still be matched with
    // FMdxFile.
    TIndexFile* index = it->get();
    *it = OpenedIndex(std::move(*it));
    if (*it) {
      if (index == FMdxFile) index->GetIndexNames(FIndexNames);
      NoteUncompiledTags(*index);
      ++it;
    } else {
      // The table opens without it, its link in the header untouched.
      if (index == FMdxFile) FMdxFile = nullptr;
      it = FIndexFiles.erase(it);
    }
  }
}

std::unique_ptr<TIndexFile> TDbfFile::OpenedIndex(std::unique_ptr<TIndexFile> index) {
  index->Open();
  // The reader captures this, so an index may not outlive the table; Close clears FIndexFiles
  // before closing the file.
  index->SetRecordReader({[this] { return RecordCount(); },
                          [this](std::int32_t recNo, std::span<std::uint8_t> record) {
                            return ReadWholeRecord(recNo, record.data());
                          },
                          static_cast<std::size_t>(RecordSize())});
  // A force-closed index is reported through FOnIndexDamaged when it names damage, and is dropped
  // either way.
  if (!index->ForceClose()) return index;
  if (!index->Damage().empty() && FOnIndexDamaged)
    FOnIndexDamaged(FormatMessage(
        kIndexFileDamaged,
        {std::filesystem::path(index->FileName()).filename().string(), index->Damage()}));
  return nullptr;
}

// Resolves the actual letter case first; a file already open under that name is not opened twice.
void TDbfFile::OpenIndex(const std::string& fileName) {
  const std::string name = FindFileIgnoringCase(fileName).value_or(fileName);
  for (const auto& open : FIndexFiles)
    if (SameText(open->FileName(), name)) return;
  auto index = std::make_unique<TDbaseIndexFile>(*this);
  index->SetFileName(name);
  index->SetMode(Mode());
  index->SetOnLocaleError(FOnLocaleError);
  if (auto opened = OpenedIndex(std::move(index))) FIndexFiles.push_back(std::move(opened));
}

// Returns an empty string when every index can be kept up to date; otherwise the name of the
// missing production index, or of the first index that cannot be updated, with its reason.
std::string TDbfFile::StaleIndex() const {
  if (ProductionIndexPresent() && FMdxFile == nullptr) return FProductionIndexName;
  for (const auto& index : FIndexFiles) {
    if (index->Updatable()) continue;
    std::string name = std::filesystem::path(index->FileName()).filename().string();
    if (!index->NotUpdatableReason().empty()) name += " (" + index->NotUpdatableReason() + ")";
    return name;
  }
  return {};
}

TIndexFile* TDbfFile::GetIndexByName(std::string_view name) const {
  // Tag names of the production index are searched before the file names of the other indexes.
  for (const auto& [tagName, index] : FIndexNames)
    if (SameText(tagName, name)) return index;
  for (const auto& index : FIndexFiles)
    if (index.get() != FMdxFile && SameText(index->FileName(), name)) return index.get();
  return nullptr;
}

void TDbfFile::WriteHeader() {
  if (HeaderSize() == 0) return;
  const TDateParts today = DecodeDate(Now());
  const std::span<std::uint8_t> header = Header();
  // The year is stored as an offset from 1900, clamped to 0..255.
  header[kLastUpdateAt] = static_cast<std::uint8_t>(std::clamp(today.Year - 1900, 0, 255));
  header[kLastUpdateAt + 1] = static_cast<std::uint8_t>(today.Month);
  header[kLastUpdateAt + 2] = static_cast<std::uint8_t>(today.Day);
  TPagedFile::WriteHeader();
  const auto count = static_cast<std::int32_t>(LoadU32LE(&header[kRecordCountAt]));
  // The end-of-file marker follows the last record; a count that reads negative as signed is
  // skipped.
  if (count >= 0) WriteEofMarker(std::int64_t{HeaderSize()} + std::int64_t{count} * RecordSize());
}

const TDbfFieldDef* TDbfFile::GetFieldInfo(std::string_view name) const {
  // The wanted name is upper-cased in the table's code page before an exact comparison with the
  // stored names.
  const std::string wanted = UpperCaseAsciiLetters(FUseCodePage, name);
  for (int i = 0; i < FFieldDefs.Count(); ++i)
    if (FFieldDefs[i].FieldName() == wanted) return &FFieldDefs[i];
  return nullptr;
}

bool TDbfFile::HasBlob() const {
  for (int i = 0; i < FFieldDefs.Count(); ++i)
    if (FFieldDefs[i].IsBlob()) return true;
  return false;
}

std::string TDbfFile::GetMemoExt() const {
  // A container's memo goes in .dct, FoxPro kinds use .fpt and the rest .dbt, upper-cased for an
  // upper-case table name.
  const std::string ext = IsDatabaseContainerName(FileName()) ? ".dct"
                          : IsFoxKind(FDbfVersion)            ? ".fpt"
                                                              : ".dbt";
  return FileNameIsUpperCase(FileName()) ? AsciiUpperCase(ext) : ext;
}

std::uint8_t TDbfFile::GetLanguageId() const {
  // A header too short to hold the language byte gives 0.
  return Header().size() > kLanguageIdAt ? Header()[kLanguageIdAt] : 0;
}

std::string TDbfFile::GetLanguageStr() const {
  // Only dBase 7 and Visual FoxPro give a name; it ends at the first NUL and never reads past the
  // header.
  if (FDbfVersion != xBaseVII && FDbfVersion != xVisualFoxPro) return {};
  const std::span<const std::uint8_t> header = Header();
  if (header.size() <= kLanguageNameAt) return {};
  const auto bytes =
      header.subspan(kLanguageNameAt, std::min(kLanguageNameSize, header.size() - kLanguageNameAt));
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), end);
}

bool TDbfFile::GetFieldData(int column, TFieldType kind, std::span<const std::uint8_t> record,
                            void* dest, bool nativeFormat) const {
  // A column outside the field list gives false and leaves dest untouched.
  if (column < 0 || column >= FFieldDefs.Count()) return false;
  return GetFieldDataFromDef(FFieldDefs[column], kind, record, dest, nativeFormat);
}

bool TDbfFile::GetFieldDataFromDef(const TDbfFieldDef& def, TFieldType kind,
                                   std::span<const std::uint8_t> record, void* dest,
                                   bool nativeFormat) const {
  return varkelo::GetFieldDataFromDef(def, kind, record, dest, nativeFormat,
                                      TRecordDecodeContext{FNullField, FDateTimeHandling});
}

bool TDbfFile::IsNullFlagSet(std::span<const std::uint8_t> record, std::int32_t position) const {
  return varkelo::IsNullFlagSet(record, FNullField, position);
}

}  // namespace varkelo
