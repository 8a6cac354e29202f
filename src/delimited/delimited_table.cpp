#include "delimited/delimited_table.h"

namespace varkelo {

void TDelimitedTable::SetDelimiter(char delimiter) {
  CheckInactive();
  FDelimiter = delimiter;
}

void TDelimitedTable::SetFirstLineAsSchema(bool firstLineAsSchema) {
  CheckInactive();
  FFirstLineAsSchema = firstLineAsSchema;
}

std::string TDelimitedTable::StoreToBuf(std::string_view line) {
  return DelimitedStoreToBuf(line, FieldSizes(), Format());
}

std::string TDelimitedTable::BufToStore(std::string_view image) {
  return DelimitedBufToStore(image, FieldSizes(), Format());
}

TFieldScheme TDelimitedTable::LoadFieldScheme() {
  TStoreSummary store;
  if (LineCount() > 0) store.FirstLine = LineText(0);
  store.LongestLine = LongestLine();
  std::vector<std::string> schema = Schema();
  TSchemeDerivation derived = DeriveDelimitedScheme(store, schema, FFirstLineAsSchema, FDelimiter);
  AssignSchema(std::move(schema));
  if (derived.NewSchemaLine) InsertLine(0, std::move(*derived.NewSchemaLine));
  SetDataOffset(FFirstLineAsSchema ? 1 : 0);
  return std::move(derived.Scheme);
}

TGetResult TDelimitedTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  if (FFirstLineAsSchema) {
    if (LineCount() < 2) return mode == gmPrior ? grBOF : grEOF;
    // Step onto the schema line so that the next line read is the first record.
    if (FCurRec == -1 && mode == gmNext) FCurRec = 0;
  }
  return TFixedFormatTable::GetRecord(buffer, mode, doCheck);
}

}  // namespace varkelo
