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
  text += "\nRecord salvati sul server: " + std::to_string(report.Stored);
  if (report.Mode == cmCopy)
    text += " (modalità copy: tutto o niente, nulla di questa esecuzione).";
  else if (report.Record > 0)
    text += " (modalità " + ModeName(report.Mode) + ": tutti quelli prima del record " +
            std::to_string(report.Record) + ").";
  else
    text += '.';
  return text;
}

}  // namespace varkelo
