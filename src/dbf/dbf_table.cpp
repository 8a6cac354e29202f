/*
 * Carries out the setup side of TDbfTable: building and tearing down the table, splitting a name
 * into file and folder, and setters for properties that can only change while closed. Read-ahead
 * settings are passed to the table and memo files, or turned into a block cache when an index sets
 * the order.
 */
#include "dbf/dbf_table.h"

#include <filesystem>

#include "dbf/core/dbf_globals.h"
#include "dbf/dbf_table_path.h"

namespace varkelo {

namespace {

// These are the non-zero levels TableLevelOf gives.
bool IsTableLevel(int level) {
  return level == 3 || level == 4 || level == 7 || level == 25 || level == 30;
}

}  // namespace

TDbfTable::TDbfTable() {
  DbfGlobals();
  SetFilePath("");
}

TDbfTable::~TDbfTable() {
  // Close may throw, and an exception leaving a destructor would terminate the program, so it is
  // swallowed.
  try {
    Close();
  } catch (...) {
  }
}

// --- Where the table is

void TDbfTable::SetTableName(std::string_view value) {
  const std::filesystem::path path(value);
  FTableName = path.filename().string();
  const std::string folder = path.parent_path().string();
  // A bare name keeps the current folder; "a/b.dbf" gives name "b.dbf" and folder "a".
  if (!folder.empty()) SetFilePath(folder);
}

void TDbfTable::SetFilePath(std::string_view value) {
  CheckInactive();
  FRelativePath = WithTrailingSlash(value);
  FAbsolutePath = ResolveTableFolder(FRelativePath, DbfBasePath());
}

// --- Properties

void TDbfTable::SetTableLevel(int level) {
  // An invalid level is dropped before CheckInactive, so it never raises, even on an open table.
  if (!IsTableLevel(level)) return;
  CheckInactive();
  FTableLevel = level;
}

void TDbfTable::SetReadOnly(bool readOnly) {
  CheckInactive();
  FReadOnly = readOnly;
}

void TDbfTable::SetExclusive(bool exclusive) {
  CheckInactive();
  FExclusive = exclusive;
}

void TDbfTable::SetShowDeleted(bool showDeleted) {
  if (showDeleted == FShowDeleted) return;
  FShowDeleted = showDeleted;
  // Refresh re-reads the records so deleted ones appear or vanish at once.
  if (Active()) Refresh();
}

void TDbfTable::SetDateTimeHandling(TDateTimeHandling handling) {
  CheckInactive();
  FDateTimeHandling = handling;
}

void TDbfTable::SetReadAhead(std::size_t bytes) {
  FReadAhead = bytes;
  ApplyReadAhead();
}

namespace {

// The blocks kept for a walk in key order, in read-ahead windows.
constexpr std::size_t kKeyOrderCacheTimes = 64;

}  // namespace

void TDbfTable::ApplyReadAhead() {
  // In key order the records come from all over the file: a window read
  // ahead would mostly be read for one record.
  const bool ordered = !FIndexName.empty();
  const std::size_t bytes = ordered ? 0 : FReadAhead;
  // The cache is rebuilt on every call, so it never outlives a change of order or file.
  FBlockCache.reset();
  if (ordered && FReadAhead > 0 && FDbfFile)
    FBlockCache = std::make_unique<TRecordBlockCache>(*FDbfFile, kKeyOrderCacheTimes * FReadAhead);
  if (FDbfFile) FDbfFile->SetReadAhead(bytes);
  if (TMemoFile* memo = FDbfFile ? FDbfFile->MemoFile() : nullptr) memo->SetReadAhead(bytes);
}

std::string TDbfTable::Version() {
  // Major 7, minor 0, as "%d.%02d".
  return "7.00";
}

const TDbfFieldDef* TDbfTable::DbfFieldDef(int fieldDefIndex) const {
  if (!FDbfFile || fieldDefIndex < 0 || fieldDefIndex >= static_cast<int>(FNativeIndex.size()))
    return nullptr;
  return &FDbfFile->FieldDefs()[FNativeIndex[static_cast<std::size_t>(fieldDefIndex)]];
}

}  // namespace varkelo
