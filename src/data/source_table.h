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
  std::int32_t Size = 0;
  std::int32_t Precision = 0;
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
