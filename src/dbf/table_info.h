// What an open table file says about itself: its family and level, code
// pages, counts and lengths, memo file, the production index's tags and
// the fields as the file describes them. `varkelo-cli info` prints it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"

namespace varkelo {

struct TTableFieldInfo {
  std::string Name;
  // The name the table's database container gives the field; empty when
  // the table has no container or it is not there.
  std::string LongName;
  char Type = '?';
  TFieldType Kind = ftUnknown;
  std::int32_t Size = 0;
  std::int32_t Precision = 0;
  // As the descriptor writes them.
  std::int32_t Length = 0;
  std::int32_t Decimals = 0;
  std::int32_t Offset = 0;
};

struct TTableInfo {
  std::string_view Version;
  int Level = 0;
  int CodePage = 0;
  int FileCodePage = 0;
  // Where CodePage came from: "languageDriver", "cpg" (the file beside the
  // table), "option" (the caller's choice), "utf8Text" (the text is all
  // UTF-8) or "default".
  std::string_view CodePageSource;
  int LanguageId = 0;
  std::int32_t Records = 0;
  std::int32_t HeaderLength = 0;
  std::int32_t RecordLength = 0;
  // The memo file's name without its folder; none when the table has no
  // memo file or it is missing.
  std::optional<std::string> MemoFile;
  std::vector<TSourceIndexTag> Tags;
  // What the open noticed about the index files (TDbfFile::IndexNotes).
  std::vector<std::string> IndexNotes;
  std::vector<TTableFieldInfo> Fields;
};

// The table open.
TTableInfo TableInfoOf(TDbfTable& table);

}  // namespace varkelo
