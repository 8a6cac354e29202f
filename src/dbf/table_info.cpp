// Gathering what a table file says about itself.
#include "dbf/table_info.h"

#include <filesystem>

#include "dbf/container/long_name_field_access.h"
#include "dbf/memo/memo_file_variants.h"

namespace varkelo {

namespace {

std::optional<std::string> MemoFileName(const TDbfFile& file) {
  const TMemoFile* memo = file.MemoFile();
  // A missing memo file is read as one without memos.
  if (memo == nullptr || dynamic_cast<const TNullMemoFile*>(memo) != nullptr) return std::nullopt;
  return std::filesystem::path(memo->FileName()).filename().string();
}

std::string_view CodePageSourceName(TCodePageSource source) {
  switch (source) {
    case csLanguageDriver:
      return "languageDriver";
    case csCodePageFile:
      return "cpg";
    case csOverride:
      return "option";
    case csUtf8Text:
      return "utf8Text";
    // csDefault, and any value outside the listed ones, falls through to "default".
    case csDefault:
      break;
  }
  return "default";
}

}  // namespace

TTableInfo TableInfoOf(TDbfTable& table) {
  // The table must be open, since its file is dereferenced right after.
  table.CheckActive();
  const TDbfFile& file = *table.DbfFile();
  TTableInfo info;
  info.Version = XBaseVersionName(file.DbfVersion());
  info.Level = table.TableLevel();
  info.CodePage = table.CodePage();
  info.FileCodePage = file.FileCodePage();
  info.CodePageSource = CodePageSourceName(file.CodePageSource());
  info.LanguageId = table.LanguageId();
  info.Records = table.RecordCount();
  info.HeaderLength = file.HeaderSize();
  info.RecordLength = file.RecordSize();
  info.MemoFile = MemoFileName(file);
  info.Tags = table.IndexTags();
  info.IndexNotes = file.IndexNotes();
  // Long field names come only from a key-field container that keeps them. With any other, each
  // long name is empty.
  const auto* container = dynamic_cast<const TLongNameFieldAccess*>(&file.KeyFields());
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TDbfFieldDef& def = *table.DbfFieldDef(i);
    // One entry per field in table order: the field's name and long name, the native type letter,
    // then the file definition's type, size, precision, stored length, stored decimals and offset.
    info.Fields.push_back({table.Fields()[i].FieldName(),
                           container != nullptr ? container->LongName(def.FieldName()) : "",
                           static_cast<char>(def.NativeFieldType()), def.FieldType(), def.Size(),
                           def.Precision(), def.StoredLength(), def.StoredDecimals(),
                           def.Offset()});
  }
  return info;
}

}  // namespace varkelo
