// The texts of a run's report: for varkelo-cli, naming its modes, and for
// the window, in plain words.
#include "transfer/run/run_report.h"

namespace varkelo {

namespace {

std::string ModeName(TCopyMode mode) {
  switch (mode) {
    case cmExact:
      return "exact";
    case cmBatch:
      return "batch";
    case cmCopy:
      return "copy";
  }
  return {};
}

// The failure's message, then where the run ended, ending with a line break.
std::string WhereItEnded(const TRunReport& report) {
  std::string text = report.Error;
  if (!text.empty()) text += '\n';
  text += report.Stopped ? "Import interrotto su richiesta " : "Import interrotto ";
  if (report.Record == 0) {
    text += "prima del primo record da copiare.";
  } else {
    text += (report.Stopped ? "prima del record " : "al record ") + std::to_string(report.Record) +
            " di " + std::to_string(report.Total);
    std::string where;
    if (report.RecNo > 0) where = "record n. " + std::to_string(report.RecNo) + " del file";
    if (!report.Field.empty()) where += (where.empty() ? "" : ", ") + ("campo " + report.Field);
    if (!where.empty()) text += " (" + where + ")";
    text += '.';
  }
  return text + '\n';
}

}  // namespace

TRunReport RunReportOf(const TCopyRunResult& result, TCopyMode mode, std::int64_t total,
                       std::string error) {
  return {mode,
          result.Stopped,
          result.EndRecord,
          total,
          result.EndRecNo,
          result.EndField,
          result.Stored(),
          std::move(error)};
}

std::string RunReportText(const TRunReport& report) {
  std::string text = WhereItEnded(report);
  text += "Record salvati sul server: " + std::to_string(report.Stored);
  if (report.Mode == cmCopy)
    text += " (modalità copy: tutto o niente, nulla di questa esecuzione).";
  else if (report.Record > 0)
    text += " (modalità " + ModeName(report.Mode) + ": tutti quelli prima del record " +
            std::to_string(report.Record) + ").";
  else
    text += '.';
  return text;
}

std::string RunReportInWords(const TRunReport& report) {
  const std::string stored = std::to_string(report.Stored);
  std::string text = WhereItEnded(report);
  if (report.Mode == cmCopy)
    return text + "Sul server restano i " + stored +
           " record del file copiati prima: questa copia si salva tutta insieme o per niente, "
           "e non ne è rimasto nulla.";
  text += "Sul server sono salvati " + stored + " record del file";
  if (report.Record > 0) text += ": tutti quelli prima del record " + std::to_string(report.Record);
  return text + '.';
}

}  // namespace varkelo
