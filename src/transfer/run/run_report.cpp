// The texts of a run's report: for varkelo-cli, naming its modes, and for
// the window, in plain words.
#include "transfer/run/run_report.h"

namespace varkelo {

namespace {

// Where the run ended.
TMessage WhereItEnded(const TRunReport& report) {
  if (report.Record == 0) return report.Stopped ? miRunStoppedBeforeFirst : miRunFailedBeforeFirst;
  TMessageArg where = "";
  if (report.RecNo > 0 && !report.Field.empty())
    where = TMessage(miWhereRecNoField, {report.RecNo, report.Field});
  else if (report.RecNo > 0)
    where = TMessage(miWhereRecNo, {report.RecNo});
  else if (!report.Field.empty())
    where = TMessage(miWhereField, {report.Field});
  return {report.Stopped ? miRunStoppedBefore : miRunFailedAt,
          {report.Record, report.Total, std::move(where)}};
}

// The failure's message first, when there is one, then the lines given.
TMessage AfterTheError(const TRunReport& report, TMessage stored) {
  if (!report.Error) return {miTwoLines, {WhereItEnded(report), std::move(stored)}};
  return {miThreeLines, {*report.Error, WhereItEnded(report), std::move(stored)}};
}

}  // namespace

TRunReport RunReportOf(const TCopyRunResult& result, TCopyMode mode, std::int64_t total,
                       std::optional<TMessage> error) {
  return {mode,
          result.Stopped,
          result.EndRecord,
          total,
          result.EndRecNo,
          result.EndField,
          result.Stored(),
          std::move(error)};
}

TMessage RunReportText(const TRunReport& report) {
  if (report.Mode == cmCopy) return AfterTheError(report, {miStoredCopy, {report.Stored}});
  if (report.Record > 0)
    return AfterTheError(
        report, {miStoredBefore, {report.Stored, CopyModeName(report.Mode), report.Record}});
  return AfterTheError(report, {miStored, {report.Stored}});
}

TMessage RunReportInWords(const TRunReport& report) {
  if (report.Mode == cmCopy) return AfterTheError(report, {miStoredInWordsCopy, {report.Stored}});
  if (report.Record > 0)
    return AfterTheError(report, {miStoredInWordsBefore, {report.Stored, report.Record}});
  return AfterTheError(report, {miStoredInWords, {report.Stored}});
}

}  // namespace varkelo
