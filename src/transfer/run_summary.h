// The lines under "Riepilogo operazioni" that tell the user what "Importa"
// will do, the quoting they use, and the line that says what a completed run
// did; "Import terminato." (miImportFinished) follows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/messages/message.h"

namespace varkelo {

// x enclosed in single quotes, every single quote inside doubled.
std::string QuotedText(std::string_view text);

struct TRunSummaryInput {
  std::string ProfileDescription;  // descr of the current profile
  std::string ProfileDatabase;     // database of the current profile
  std::string SourcePath;          // the source file's full path
  std::string TableName;
  bool CreateTable = true;
  bool Empty = false;
};

// Three lines, plus the creation line and the emptying line when asked for.
std::vector<TMessage> BuildRunSummary(const TRunSummaryInput& input);

// What a completed run did, so that a last progress k below N is not taken
// for lost data: the records it copied (and those an earlier run had copied,
// when it resumed), the records flagged deleted that no run copies (N less
// the records stored), and the time it took.
TMessage RunEndLine(std::int64_t copied, std::int64_t resumed, std::int64_t total, double seconds);

}  // namespace varkelo
