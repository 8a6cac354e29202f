#include "transfer/run_summary.h"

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

}  // namespace varkelo
