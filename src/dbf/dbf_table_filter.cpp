// A TDbfTable's filter: a dBase expression compiled once and evaluated on
// each fetched record, before the framework's own filter event.
#include "data/filter_scope.h"
#include "data/kinds/messages.h"
#include "dbf/dbf_table.h"

namespace varkelo {

bool TDbfTable::AcceptedByFilter(TRecordBuffer buffer) {
  if (FParser) {
    const char* value = FParser->ExtractFromBuffer(RecordImage(buffer));
    if (value == nullptr || value[0] == 0) return false;
  }
  const TFilterScope scope(FFilterBuffer, buffer);
  return RecordFilter();
}

std::unique_ptr<TDbfParser> TDbfTable::CompileFilter(const std::string& text) const {
  auto parser = std::make_unique<TDbfParser>(*FDbfFile);
  parser->SetStringFieldMode(smAnsiTrim);
  parser->SetPartialMatch(!FilterOptions().contains(foNoPartialCompare));
  parser->SetCaseInsensitive(FilterOptions().contains(foCaseInsensitive));
  parser->ParseExpression(text);
  // A filter decides yes or no; a value of another type would be read as
  // whatever its first byte happens to be.
  if (parser->GetResultType() != etBoolean) throw EParserException(kFilterNotBoolean);
  return parser;
}

void TDbfTable::SetFilterText(const std::string& text) {
  if (text == Filter()) return;
  if (FDbfFile) FParser = text.empty() ? nullptr : CompileFilter(text);
  TDataSet::SetFilterText(text);
}

void TDbfTable::SetFilterOptions(const TFilterOptions& options) {
  if (options == FilterOptions()) return;
  if (FParser) {
    FParser->SetPartialMatch(!options.contains(foNoPartialCompare));
    FParser->SetCaseInsensitive(options.contains(foCaseInsensitive));
  }
  TDataSet::SetFilterOptions(options);
}

}  // namespace varkelo
