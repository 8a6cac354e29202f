// Walking the records of a .dbc through the table file and its memo file.
#include "dbf/container/container_rows.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/exceptions.h"
#include "data/kinds/messages.h"
#include "dbf/file/dbf_file.h"

namespace varkelo {
namespace {

constexpr std::string_view kMemoFileMissing =
    "The container's memo file %s is missing: its objects are read without properties.";

constexpr std::string_view kPropertiesExceedMemo =
    "The container's property lists add up to more than its memo file holds: the rest are read "
    "without properties.";

constexpr std::uint8_t kDeletedFlag = '*';

struct TColumn {
  const char* Name;
  std::uint8_t Letter;
};

constexpr TColumn kObjectId{"OBJECTID", 'I'};
constexpr TColumn kParentId{"PARENTID", 'I'};
constexpr TColumn kObjectType{"OBJECTTYPE", 'C'};
constexpr TColumn kObjectName{"OBJECTNAME", 'C'};
constexpr TColumn kProperty{"PROPERTY", 'M'};

// The column of that name, which must have that type: decoding a column of
// another type into these values would not be sound.
const TDbfFieldDef& RequireColumn(const TDbfFile& file, const TColumn& column) {
  const TDbfFieldDef* def = file.GetFieldInfo(column.Name);
  if (def == nullptr || def->NativeFieldType() != column.Letter)
    throw EDbfError(FormatMessage(kNotADatabaseContainer,
                                  {std::filesystem::path(file.FileName()).filename().string(),
                                   column.Name, std::string(1, static_cast<char>(column.Letter))}));
  return *def;
}

std::int32_t IntegerOf(const TDbfFile& file, const TDbfFieldDef& def,
                       std::span<const std::uint8_t> record) {
  std::int32_t value = 0;
  if (!file.GetFieldDataFromDef(def, ftInteger, record, &value, true)) return 0;
  return value;
}

std::string TextOf(const TDbfFile& file, const TDbfFieldDef& def,
                   std::span<const std::uint8_t> record) {
  std::vector<char> buffer(static_cast<std::size_t>(def.Size()) + 1, '\0');
  if (!file.GetFieldDataFromDef(def, ftString, record, buffer.data(), true)) return {};
  return std::string(buffer.data());
}

// The property memo of a record, charged to the bytes the memo file still
// has to give: in a sound container no two objects share memo blocks, so
// their memos together fit in the file. Rows pointing at the same large memo
// again and again get nothing once it is spent, rather than a copy each.
std::string MemoOf(const TDbfFile& file, const TDbfFieldDef& def,
                   std::span<const std::uint8_t> record, std::int64_t& budget, bool& spent) {
  std::string contents;
  std::int32_t block = 0;
  TMemoFile* memo = file.MemoFile();
  if (memo != nullptr && file.GetFieldDataFromDef(def, ftInteger, record, &block, false))
    memo->ReadMemo(block, contents);
  if (static_cast<std::int64_t>(contents.size()) > budget) {
    spent = true;
    return {};
  }
  budget -= static_cast<std::int64_t>(contents.size());
  return contents;
}

}  // namespace

TContainerRows ReadContainerRows(const std::string& fileName) {
  TDbfFile file;
  file.SetFileName(fileName);
  file.SetMode(pfReadOnly);
  file.Open();
  const TDbfFieldDef& objectId = RequireColumn(file, kObjectId);
  const TDbfFieldDef& parentId = RequireColumn(file, kParentId);
  const TDbfFieldDef& objectType = RequireColumn(file, kObjectType);
  const TDbfFieldDef& objectName = RequireColumn(file, kObjectName);
  const TDbfFieldDef& property = RequireColumn(file, kProperty);

  TContainerRows rows;
  rows.CodePage = file.UseCodePage();
  // A read-only table whose memo file is missing gets one that holds nothing.
  if (file.MemoFile() == nullptr || file.MemoFile()->BlockLength() == 0)
    rows.Warnings.push_back(
        FormatMessage(kMemoFileMissing, {std::filesystem::path(fileName)
                                             .replace_extension(file.GetMemoExt())
                                             .filename()
                                             .string()}));

  std::int64_t budget =
      file.MemoFile() != nullptr ? std::max<std::int64_t>(file.MemoFile()->FileSize(), 0) : 0;
  bool spent = false;
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.RecordSize()));
  const std::int32_t count = file.RecordCount();
  for (std::int32_t recNo = 1; recNo <= count; ++recNo) {
    if (!file.ReadWholeRecord(recNo, record.data())) break;
    if (record[0] == kDeletedFlag) continue;
    rows.Rows.push_back({IntegerOf(file, objectId, record), IntegerOf(file, parentId, record),
                         TextOf(file, objectType, record), TextOf(file, objectName, record),
                         MemoOf(file, property, record, budget, spent)});
  }
  if (spent) rows.Warnings.push_back(std::string(kPropertiesExceedMemo));
  return rows;
}

}  // namespace varkelo
