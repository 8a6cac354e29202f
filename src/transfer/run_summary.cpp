// The run summary's lines.
#include "transfer/run_summary.h"

#include <algorithm>

#include "transfer/run/run_pace.h"

namespace varkelo {

std::string QuotedText(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  quoted += '\'';
  return quoted;
}

std::vector<std::string> BuildRunSummary(const TRunSummaryInput& input) {
  const std::string table = QuotedText(input.TableName);
  std::vector<std::string> lines;
  lines.push_back("Connessione al server " + QuotedText(input.ProfileDescription));
  lines.push_back("Apertura del database " + QuotedText(input.ProfileDatabase));
  if (input.CreateTable)
    lines.push_back("Creazione della tabella di destinazione " + table +
                    " nel caso non esista già");
  if (input.EmptyTable)
    lines.push_back("Svuotamento tabella destinazione " + table +
                    " se esiste già e contiene records");
  lines.push_back("Copia records dal file " + QuotedText(input.SourcePath) + " alla tabella " +
                  table);
  return lines;
}

std::string RunEndLine(std::int64_t copied, std::int64_t resumed, std::int64_t total,
                       double seconds) {
  std::string line = "Record copiati: " + std::to_string(copied);
  if (resumed > 0) line += " (più " + std::to_string(resumed) + " prima)";
  const std::int64_t deleted = std::max<std::int64_t>(total - copied - resumed, 0);
  return line + ", cancellati saltati: " + std::to_string(deleted) +
         ", tempo: " + DurationText(seconds) + ".";
}

}  // namespace varkelo
