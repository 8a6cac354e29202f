// The lines under "Riepilogo operazioni" that tell the user what "Importa"
// will do, and the quoting they use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

// x enclosed in single quotes, every single quote inside doubled.
std::string QuotedText(std::string_view text);

struct TRunSummaryInput {
  std::string ProfileDescription;  // descr of the current profile
  std::string ProfileDatabase;     // database of the current profile
  std::string SourcePath;          // the source file's full path
  std::string TableName;
  bool CreateTable = true;
  bool EmptyTable = false;
};

// Three lines, plus the creation line and the emptying line when asked for.
std::vector<std::string> BuildRunSummary(const TRunSummaryInput& input);

// Added after a completed run.
inline constexpr std::string_view kImportFinished = "Import terminato.";

}  // namespace varkelo
