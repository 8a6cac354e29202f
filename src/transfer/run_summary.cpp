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

std::vector<TMessage> BuildRunSummary(const TRunSummaryInput& input) {
  const std::string table = QuotedText(input.TableName);
  std::vector<TMessage> lines;
  lines.push_back({miSummaryConnection, {QuotedText(input.ProfileDescription)}});
  lines.push_back({miSummaryDatabase, {QuotedText(input.ProfileDatabase)}});
  if (input.CreateTable) lines.push_back({miSummaryCreate, {table}});
  if (input.Empty) lines.push_back({miSummaryEmpty, {table}});
  lines.push_back({miSummaryCopy, {QuotedText(input.SourcePath), table}});
  return lines;
}

TMessage RunEndLine(std::int64_t copied, std::int64_t resumed, std::int64_t total, double seconds) {
  const std::int64_t deleted = std::max<std::int64_t>(total - copied - resumed, 0);
  if (resumed > 0) return {miRunEndResumed, {copied, resumed, deleted, DurationText(seconds)}};
  return {miRunEnd, {copied, deleted, DurationText(seconds)}};
}

}  // namespace varkelo
