// TSourceTable: a table the transfer engine reads, that is a dataset of the
// framework with what a transfer needs besides its records and fields: the
// file it is kept in, its text's code page, its values read record after
// record, the records flagged deleted, its index tags and the database
// container it belongs to. The import session, the copy run, the schema,
// the migration with its verification and the record export see a table
// only through it. The DBF table implements all of it; the delimited text
// table has no deleted records, index tags or container, and its values
// are read through its fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/record_values.h"

namespace varkelo {

enum TSourceAccess : std::uint8_t {
  // Read and write, shared with other programs: the wizard's preview writes
  // through it.
  saShared,
  // The file stays exactly as it was.
  saReadOnly,
};

// An index tag that the table's index file keeps up to date.
struct TSourceIndexTag {
  std::string Name;
  std::string KeyExpression;
  // Only the records this holds for are in the index; empty when all are.
  std::string ForExpression;
  // Unique or primary.
  bool Unique = false;
  bool Descending = false;
  // The expression compiler could read the key.
  bool KeyCompiled = true;
};

// How the table's file describes a field.
struct TStoredField {
  // The type letter; '?' where the file has none.
  char Type = '?';
  // What the values are read and defined by.
  std::int32_t Size = 0;
  std::int32_t Precision = 0;
  // The length and decimal count as the file writes them, which may differ
  // (an N field of 50 digits is read by its first 20).
  std::int32_t Length = 0;
  std::int32_t Decimals = 0;
};

// What becomes of memo values whose memo file is missing, or which lie past
// its end.
enum TMissingMemo : std::uint8_t {
  // Read as empty, as the table's own reading has them.
  mmEmpty,
  // The open, or the reading of such a value, stops with an error naming the file.
  mmError,
  // Read as null, and counted in ValueWarnings.
  mmNull,
};

class TSourceTable : public TDataSet {
 public:
  // --- The file. Name, format settings and read-ahead are set before.
  // Opens the table kept at `path` (a full path).
  virtual void OpenFile(const std::string& path, TSourceAccess access) = 0;
  // Closes the table and forgets its file.
  virtual void CloseFile() = 0;
  // The code page of the table's text.
  virtual int CodePage() const = 0;
  // Text read in this code page whatever the file says (0: the file's own);
  // set before the open.
  virtual void SetCodePageOverride(int /*codePage*/) {}
  // What the open read past with a repair or a guess, in words: the user
  // must hear of it, as the values may not be what the file meant.
  virtual std::vector<std::string> OpenWarnings() const { return {}; }
  // Set before the open.
  virtual void SetMissingMemo(TMissingMemo /*missing*/) {}
  // Asked, with the memo file's name, before the open makes an empty memo
  // file for a table whose memo file is missing; false stops the open, which
  // raises and has made nothing. Empty: MissingMemo decides.
  using TMemoMissingQuestion = std::function<bool(const std::string& memoFile)>;
  virtual void SetOnMemoMissing(TMemoMissingQuestion /*question*/) {}
  // What the last walk through NewRecordValues read as null for want of a
  // readable value (a byte that is no logical, a memo that is missing),
  // counted by field, in words.
  virtual std::vector<std::string> ValueWarnings() const { return {}; }
  // Records read in windows of this many bytes ahead, for a walk through
  // the whole table; 0: each record read from the file when fetched.
  virtual std::size_t ReadAhead() const { return 0; }
  virtual void SetReadAhead(std::size_t /*bytes*/) {}

  // --- Fields and values.
  // Field `index` (from 0) as the file describes it.
  virtual TStoredField StoredField(int /*index*/) const { return {}; }
  // A reader of the current record's values in `form`; through the field
  // objects unless the table reads them faster itself.
  virtual std::unique_ptr<TRecordValues> NewRecordValues(TValueForm form) {
    return std::make_unique<TFieldValues>(*this, form);
  }

  // --- Records flagged deleted, invisible unless shown.
  virtual bool KeepsDeletedRecords() const { return false; }
  virtual bool ShowDeleted() const { return false; }
  virtual void SetShowDeleted(bool /*showDeleted*/) {}
  // The current record is flagged deleted (seen when they are shown).
  virtual bool IsDeleted() const { return false; }

  // --- Index tags and database container.
  // The fields' names as the file's descriptors give them, which a database
  // container pairs with its long names.
  virtual std::vector<std::string> DescriptorNames() const;
  // The tags of the production index, in tag order.
  virtual std::vector<TSourceIndexTag> IndexTags() const { return {}; }
  // The database container that the table names as its own, as the table
  // spells it (relative to the table); empty for a free table.
  virtual std::string ContainerPath() const { return {}; }

  // --- Order.
  // An index file beside the table's own (a single-index file, by its
  // path), opened with the table; added before OpenFile. Raises for a table
  // that keeps no index files.
  virtual void AddIndexFile(const std::string& path);
  // The records in the key order of a tag, or of an index file added, by
  // the path it was added with; empty: the file's own order. On the open
  // table; raises for a name no open index knows or one that cannot give
  // an order.
  virtual void SetOrder(const std::string& name);
};

}  // namespace varkelo
