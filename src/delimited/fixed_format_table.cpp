#include "delimited/fixed_format_table.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/exceptions.h"
#include "codepage/code_page.h"
#include "data/filter_scope.h"
#include "data/kinds/messages.h"
#include "delimited/text_file.h"
#include "delimited/text_lines.h"

namespace varkelo {
namespace {

constexpr std::int32_t kRecInfoSize = 8;

}  // namespace

TFixedFormatTable::~TFixedFormatTable() {
  // A destructor cannot raise; whoever needs to know that the file was written
  // closes the table first.
  try {
    Close();
  } catch (const std::exception&) {
  }
}

void TFixedFormatTable::SetFileName(std::string fileName) {
  CheckInactive();
  FFileName = std::move(fileName);
}

void TFixedFormatTable::SetFileMustExist(bool mustExist) {
  CheckInactive();
  FFileMustExist = mustExist;
}

void TFixedFormatTable::SetReadOnly(bool readOnly) {
  CheckInactive();
  FReadOnly = readOnly;
}

void TFixedFormatTable::SetTrimSpace(bool trimSpace) {
  CheckInactive();
  FTrimSpace = trimSpace;
}

void TFixedFormatTable::SetSchema(std::vector<std::string> schema) {
  CheckInactive();
  FSchema = std::move(schema);
}

// --- Line conversions of the table on its own

std::string TFixedFormatTable::StoreToBuf(std::string_view line) {
  std::string image(line.substr(0, static_cast<std::size_t>(FRecordSize)));
  image.resize(static_cast<std::size_t>(FRecordSize), ' ');
  return image;
}

std::string TFixedFormatTable::BufToStore(std::string_view image) {
  image = image.substr(0, static_cast<std::size_t>(FRecordSize));
  return std::string(image.substr(0, image.find('\0')));
}

TFieldScheme TFixedFormatTable::LoadFieldScheme() {
  return FieldsFromEntries(FSchema, DefaultFieldSize(LongestLine()));
}

void TFixedFormatTable::InsertLine(std::size_t index, std::string text) {
  FData.insert(FData.begin() + static_cast<std::ptrdiff_t>(index), {std::move(text), 0});
}

std::size_t TFixedFormatTable::LongestLine() const {
  std::size_t longest = 0;
  for (const TStoredLine& line : FData) longest = std::max(longest, line.Text.size());
  return longest;
}

std::string TFixedFormatTable::StoreText() const {
  std::vector<std::string> lines;
  lines.reserve(FData.size());
  for (const TStoredLine& line : FData) lines.push_back(line.Text);
  return JoinLines(lines);
}

// --- Opening and closing

void TFixedFormatTable::InternalOpen() {
  FCurRec = -1;
  FSaveChanges = false;
  std::error_code probe;
  if (!FFileMustExist && !std::filesystem::exists(FFileName, probe)) {
    CreateEmptyTextFile(FFileName);
  }
  FData.clear();
  for (std::string& line : SplitLines(ReadTextFile(FFileName))) {
    FData.push_back({std::move(line), 0});
  }
  FRecordSize = kDefaultRecordLength;
  InternalInitFieldDefs();
  CreateFields();
  if (FRecordSize == 0) FRecordSize = kDefaultRecordLength;
  FRecInfoOfs = FRecordSize + CalcFieldsSize();
  FRecBufSize = FRecInfoOfs + kRecInfoSize;
  FLastBookmark = static_cast<std::int32_t>(FData.size());
}

void TFixedFormatTable::InternalInitFieldDefs() {
  if (!IsCursorOpen()) return;
  FDataOffset = 0;
  const TFieldScheme scheme = LoadFieldScheme();
  if (scheme.RecordSize > kMaxRecordImage) {
    throw EDatabaseError("Record too large: the " + std::to_string(scheme.Fields.size()) +
                         " fields of \"" + FFileName + "\" need " +
                         std::to_string(scheme.RecordSize) + " bytes per record (at most " +
                         std::to_string(kMaxRecordImage) + ")");
  }
  FieldDefs().Clear();
  FFieldSizes.clear();
  FFieldOffsets.clear();
  std::int32_t offset = 0;
  for (const TFieldSpec& field : scheme.Fields) {
    FieldDefs().Add(field.Name, ftString, field.Size);
    FFieldSizes.push_back(field.Size);
    FFieldOffsets.push_back(offset);
    offset += field.Size;
  }
  FRecordSize = static_cast<std::int32_t>(scheme.RecordSize);
  for (std::size_t i = 0; i < FData.size(); ++i) {
    FData[i].Bookmark = static_cast<std::int32_t>(i + 1);
  }
}

void TFixedFormatTable::InternalClose() {
  const bool write = !FReadOnly && FSaveChanges;
  const std::string text = write ? StoreText() : std::string();
  FData.clear();
  FCurRec = -1;
  FLastBookmark = 0;
  FRecordSize = 0;
  FRecBufSize = 0;
  FSaveChanges = false;
  // Written last, so that a failure leaves the table closed all the same.
  if (write) ReplaceTextFile(FFileName, text);
}

TRecordBufferStorage TFixedFormatTable::AllocRecordBuffer() {
  if (FRecBufSize <= 0) return nullptr;
  return std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(FRecBufSize));
}

std::uint16_t TFixedFormatTable::GetRecordSize() {
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(FRecordSize, 0, 65535));
}

// --- Reading records

TGetResult TFixedFormatTable::ReadLine(TRecordBuffer buffer, TGetMode mode) {
  const auto count = static_cast<std::int32_t>(FData.size());
  if (count < FDataOffset + 1) return grEOF;
  switch (mode) {
    case gmCurrent:
      if (FCurRec < FDataOffset || FCurRec >= count) return grError;
      break;
    case gmNext:
      if (FCurRec >= count - 1) return grEOF;
      ++FCurRec;
      break;
    case gmPrior:
      if (FCurRec <= FDataOffset) return grBOF;
      --FCurRec;
      break;
  }
  const std::string image = StoreToBuf(FData[static_cast<std::size_t>(FCurRec)].Text);
  const std::size_t size = static_cast<std::size_t>(FRecordSize);
  const std::size_t copied = std::min(image.size(), size);
  std::memcpy(buffer, image.data(), copied);
  std::memset(buffer + copied, ' ', size - copied);
  return grOK;
}

TGetResult TFixedFormatTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  TGetResult result = ReadLine(buffer, mode);
  while (result == grOK && Filtered()) {
    // The filter sees the line's position, not its bookmark number.
    WriteRecInfo(buffer, {FCurRec + 1, bfCurrent});
    bool accepted = false;
    {
      const TFilterScope scope(FFilterBuffer, buffer);
      accepted = RecordFilter();
    }
    if (accepted) break;
    if (mode == gmCurrent) ++FCurRec;
    result = ReadLine(buffer, mode);
  }
  if (result == grOK) {
    GetCalcFields(buffer);
    WriteRecInfo(buffer, {FData[static_cast<std::size_t>(FCurRec)].Bookmark, bfCurrent});
  } else if (result == grError && doCheck) {
    throw EDatabaseError(std::string(kSNoRecords));
  }
  return result;
}

std::int32_t TFixedFormatTable::GetRecordCount() {
  return std::max<std::int32_t>(0, static_cast<std::int32_t>(FData.size()) - FDataOffset);
}

std::int32_t TFixedFormatTable::GetRecNo() {
  const TRecordBuffer buffer = GetActiveRecBuf();
  if (buffer == nullptr || State() == dsInsert) return -1;
  return ReadRecInfo(buffer).RecordNumber;
}

void TFixedFormatTable::SetRecNo(std::int32_t value) {
  CheckBrowseMode();
  if (value < 1 || value > static_cast<std::int32_t>(FData.size()) || value == GetRecNo()) {
    return;
  }
  DoBeforeScroll();
  FCurRec = value - 1;
  Resync();
  DoAfterScroll();
}

// --- Field values

TRecordBuffer TFixedFormatTable::GetActiveRecBuf() {
  switch (State()) {
    case dsBrowse:
    case dsEdit:
    case dsInsert:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    case dsFilter:
      return FFilterBuffer;
    default:
      return nullptr;
  }
}

void TFixedFormatTable::OpenFile(const std::string& path, TSourceAccess access) {
  SetFileName(path);
  SetReadOnly(access == saReadOnly);
  Open();
}

void TFixedFormatTable::CloseFile() {
  Close();
  SetFileName("");
}

int TFixedFormatTable::CodePage() const {
  return kUtf8CodePage;
}

bool TFixedFormatTable::GetFieldData(const TField& field, void* dest, bool /*nativeFormat*/) {
  const TRecordBuffer buffer = GetActiveRecBuf();
  const std::int32_t fieldNo = field.FieldNo();
  if (buffer == nullptr || fieldNo < 1 || fieldNo > static_cast<std::int32_t>(FFieldSizes.size())) {
    return false;
  }
  const auto* image = reinterpret_cast<const char*>(buffer);
  const std::size_t firstNul = ::strnlen(image, static_cast<std::size_t>(FRecordSize));
  const auto offset = static_cast<std::size_t>(FFieldOffsets[fieldNo - 1]);
  if (offset >= firstNul) return false;
  std::size_t length = std::min<std::size_t>(FFieldSizes[fieldNo - 1], firstNul - offset);
  if (FTrimSpace) {
    while (length > 0 && image[offset + length - 1] == ' ') --length;
  }
  if (dest != nullptr) {
    std::memcpy(dest, image + offset, length);
    static_cast<char*>(dest)[length] = '\0';
  }
  return true;
}

void TFixedFormatTable::SetFieldData(TField& field, const void* src, bool /*nativeFormat*/) {
  const TDataSetState state = State();
  switch (state) {
    case dsEdit:
    case dsInsert:
    case dsCalcFields:
    case dsFilter:
    case dsSetKey:
    case dsNewValue:
    case dsInternalCalc:
      break;
    default:
      DatabaseError(FormatMessage(kSNotInEditState, {Name()}), Name());
  }
  const std::int32_t fieldNo = field.FieldNo();
  if (fieldNo < 1 || fieldNo > static_cast<std::int32_t>(FFieldSizes.size())) return;
  if (state == dsCalcFields) DatabaseError(std::string(kSNotEditing), Name());
  if (state != dsSetKey && state != dsFilter) field.CheckReadOnly();
  if (state == dsEdit || state == dsInsert || state == dsNewValue) ValidateFieldWrite(field, src);

  const TRecordBuffer buffer = GetActiveRecBuf();
  if (buffer == nullptr) return;
  auto* image = reinterpret_cast<char*>(buffer);
  const auto offset = static_cast<std::size_t>(FFieldOffsets[fieldNo - 1]);
  const std::size_t size = FFieldSizes[fieldNo - 1];
  // Fields before this one that had no value become empty text.
  const std::size_t firstNul = ::strnlen(image, static_cast<std::size_t>(FRecordSize));
  const std::size_t blankFrom = std::min(firstNul, offset);
  std::memset(image + blankFrom, ' ', offset + size - blankFrom);
  if (src != nullptr) {
    const auto* text = static_cast<const char*>(src);
    std::memcpy(image + offset, text, ::strnlen(text, size));
  }
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue) {
    DataEvent(deFieldChange, &field);
  }
}

// --- Editing

void TFixedFormatTable::InternalPost() {
  FSaveChanges = true;
  UpdateRecord();
  const std::string_view image(reinterpret_cast<const char*>(ActiveBuffer()),
                               static_cast<std::size_t>(FRecordSize));
  if (State() == dsEdit) {
    if (FCurRec >= FDataOffset && FCurRec < static_cast<std::int32_t>(FData.size())) {
      FData[static_cast<std::size_t>(FCurRec)].Text = BufToStore(image);
    }
  } else {
    InternalAddRecord(ActiveBuffer(), false);
  }
}

void TFixedFormatTable::InternalAddRecord(TRecordBuffer buffer, bool append) {
  FSaveChanges = true;
  ++FLastBookmark;
  const auto count = static_cast<std::int32_t>(FData.size());
  if (append) FCurRec = count;
  const std::string_view image(reinterpret_cast<const char*>(buffer),
                               static_cast<std::size_t>(FRecordSize));
  TStoredLine line{BufToStore(image), FLastBookmark};
  if (FCurRec >= FDataOffset && FCurRec <= count) {
    FData.insert(FData.begin() + FCurRec, std::move(line));
  } else {
    FData.push_back(std::move(line));
  }
}

void TFixedFormatTable::InternalDelete() {
  FSaveChanges = true;
  DeleteLineAtCursor();
}

void TFixedFormatTable::DeleteLineAtCursor() {
  if (FCurRec < FDataOffset || FCurRec >= static_cast<std::int32_t>(FData.size())) return;
  FData.erase(FData.begin() + FCurRec);
  if (FCurRec >= static_cast<std::int32_t>(FData.size())) --FCurRec;
}

void TFixedFormatTable::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<std::size_t>(FRecordSize));
}

void TFixedFormatTable::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + FRecordSize, 0, static_cast<std::size_t>(FRecInfoOfs - FRecordSize));
}

// --- Bookmarks

TFixedFormatTable::TRecInfo TFixedFormatTable::ReadRecInfo(TRecordBuffer buffer) const {
  TRecInfo info{};
  std::memcpy(&info.RecordNumber, buffer + FRecInfoOfs, 4);
  std::memcpy(&info.Flag, buffer + FRecInfoOfs + 4, 4);
  return info;
}

void TFixedFormatTable::WriteRecInfo(TRecordBuffer buffer, const TRecInfo& info) const {
  std::memcpy(buffer + FRecInfoOfs, &info.RecordNumber, 4);
  std::memcpy(buffer + FRecInfoOfs + 4, &info.Flag, 4);
}

void TFixedFormatTable::GetBookmarkData(TRecordBuffer buffer, TBookmarkData& data) {
  const std::int32_t number = ReadRecInfo(buffer).RecordNumber;
  std::memcpy(data.data(), &number, kBookmarkSize);
}

void TFixedFormatTable::SetBookmarkData(TRecordBuffer buffer, const TBookmarkData& data) {
  TRecInfo info = ReadRecInfo(buffer);
  std::memcpy(&info.RecordNumber, data.data(), kBookmarkSize);
  WriteRecInfo(buffer, info);
}

TBookmarkFlag TFixedFormatTable::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(ReadRecInfo(buffer).Flag);
}

void TFixedFormatTable::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  TRecInfo info = ReadRecInfo(buffer);
  info.Flag = flag;
  WriteRecInfo(buffer, info);
}

void TFixedFormatTable::InternalGotoBookmark(const TBookmarkData& bookmark) {
  std::int32_t number = 0;
  std::memcpy(&number, bookmark.data(), kBookmarkSize);
  const auto found = std::find_if(FData.begin(), FData.end(), [number](const TStoredLine& line) {
    return line.Bookmark == number;
  });
  if (found == FData.end()) throw EDatabaseError(std::string(kSBookmarkNotFound));
  FCurRec = static_cast<std::int32_t>(found - FData.begin());
}

void TFixedFormatTable::InternalSetToRecord(TRecordBuffer buffer) {
  // A record being inserted has no line yet: the cursor stays where the insert began.
  if (GetBookmarkFlag(buffer) == bfInserted) return;
  TBookmarkData data{};
  GetBookmarkData(buffer, data);
  InternalGotoBookmark(data);
}

// --- Public operations

void TFixedFormatTable::RemoveBlankRecords() {
  CheckActive();
  CheckBrowseMode();
  const std::int32_t current = GetRecNo();
  for (auto i = static_cast<std::int32_t>(FData.size()) - 1; i >= 0; --i) {
    if (!TrimText(FData[static_cast<std::size_t>(i)].Text).empty()) continue;
    FCurRec = i;
    InternalDelete();
  }
  // Show the store as it now is: the same record when it is still there.
  const auto kept = std::find_if(FData.begin(), FData.end(), [current](const TStoredLine& line) {
    return line.Bookmark == current;
  });
  if (kept != FData.end()) FCurRec = static_cast<std::int32_t>(kept - FData.begin());
  Resync();
}

void TFixedFormatTable::RemoveExtraColumns() {
  CheckActive();
  for (auto i = FData.rbegin(); i != FData.rend(); ++i) i->Text = BufToStore(StoreToBuf(i->Text));
  ReplaceTextFile(FFileName, StoreText());
}

void TFixedFormatTable::SaveFileAs(const std::string& fileName) {
  CheckActive();
  ReplaceTextFile(fileName, StoreText());
  FFileName = fileName;
  FSaveChanges = false;
}

}  // namespace varkelo
