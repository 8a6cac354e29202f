// One index file of a table (TIndexFile), whatever its layout: the tags it
// holds, each with its key expression compiled over the table's fields and
// its FOR clause (as text: nothing here walks or keeps the keys), the selection of a tag, and the
// definitions the dataset lists. The layouts read their files in subclasses:
// TDbaseIndexFile (dBase's .mdx and .ndx) and TCdxFile (FoxPro's .cdx).
//
// Index files are outside input. A file whose numbers cannot be trusted is
// marked damaged, with what was found, and asks not to be used (ForceClose);
// its owner then drops it and the table opens without it.
//
// Upkeep: a layout that can keep its tags current gives each tag a
// TTagUpkeep (over its TIndexTree) with AddUpkeep, in tag order, and clears
// updatable (SetUpdatable); the operations below then check and change every tag under
// the file's lock (BeginUpdate/EndUpdate). A file that gives none stays
// not updatable, and its table is not changed. A damaged page found while
// changing raises the reader's message with a line naming the file and
// asking for a rebuild.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf/core/paged_file.h"
#include "dbf/core/xbase_version.h"
#include "dbf/index/dbf_index_parser.h"
#include "dbf/index/index_def.h"
#include "dbf/index/tag_upkeep.h"

namespace varkelo {

class TTableFieldAccess;
class TIndexFile;

enum TIndexUpdateMode { umAll, umCurrent };

// Every tag name a table file knows, each with its index file.
using TIndexNames = std::vector<std::pair<std::string, TIndexFile*>>;

// One tag as its file describes it.
struct TIndexTagInfo {
  std::string Name;
  std::string Expression;
  // Empty when the tag holds every record.
  std::string ForExpression;
  bool Descending = false;
  // 0 normal, 1 unique, 2 distinct.
  int UniqueMode = 0;
  std::int32_t KeyLength = 0;
  // Null while the key is not compiled.
  std::unique_ptr<TDbfIndexParser> Parser;
  // The FOR clause compiled; null when there is none or it did not compile.
  std::unique_ptr<TDbfParser> ForParser;
  // Why the key or the FOR clause did not compile; empty when they did.
  std::string CompileError;
};

class TIndexFile : public TPagedFile {
 public:
  ~TIndexFile() override;

  // Reads the file (see the layouts); does nothing when already open. Raises
  // the file layer's errors and, where the layout says so, the key compiler's.
  void Open();
  // Releases everything; writes nothing.
  void Close();
  bool Opened() const { return FOpened; }
  // The index must not be used: it is damaged, or its sort order was refused.
  bool ForceClose() const { return FForceClose; }
  bool ForceReadOnly() const { return FForceReadOnly; }
  // What was found wrong with the file; empty when nothing was.
  const std::string& Damage() const { return FDamage; }
  TXBaseVersion IndexVersion() const { return FIndexVersion; }
  TIndexUpdateMode UpdateMode() const { return FUpdateMode; }

  int TagCount() const { return static_cast<int>(FTags.size()); }
  // Tag i, from 0 to TagCount() - 1.
  const TIndexTagInfo& Tag(int i) const { return FTags.at(static_cast<std::size_t>(i)); }
  // Adds each tag name, in tag order; a single-index file adds nothing.
  void GetIndexNames(TIndexNames& names);
  // The first tag of that name, letter case ignored; -1 when none.
  int IndexOf(std::string_view name) const;
  // Selects the tag of that name (a single-index file has only tag 0); an
  // unknown name changes nothing.
  void SetIndexName(std::string_view name);
  const std::string& IndexName() const { return FIndexName; }
  int SelectedIndex() const { return FSelectedIndex; }
  // The tag's definition: name, key expression, FOR clause and options.
  void GetIndexInfo(std::string_view tagName, TDbfIndexDef& def);

  // Of the selected tag.
  std::string Expression() const;
  std::string ForExpression() const;
  bool IsDescending() const;
  // 0 normal, 1 unique, 2 distinct.
  int UniqueMode() const;
  std::int32_t KeyLength() const;
  bool KeyCompiled() const;

  // --- Upkeep: whether edits keep this file current, and when not, why (empty
  // when the layout keeps no keys at all).
  bool Updatable() const { return FUpdatable; }
  const std::string& NotUpdatableReason() const { return FNotUpdatable; }
  // Raise the key violation of a distinct tag, before anything is written.
  void CheckInsert(std::span<const std::uint8_t> record);
  void CheckUpdate(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);
  void InsertKeys(std::int32_t recNo, std::span<const std::uint8_t> record);
  void RemoveKeys(std::int32_t recNo, std::span<const std::uint8_t> record);
  void UpdateKeys(std::int32_t recNo, std::span<const std::uint8_t> before,
                  std::span<const std::uint8_t> after);
  // Tag i's upkeep (its tree and keys); nullptr when the file keeps none.
  TTagUpkeep* Upkeep(int tag);
  // The table's records, read by unique tags for the next record of a key.
  void SetRecordReader(const TRecordReader& reader);
  // Takes the file's lock and reads the tags' roots afresh; EndUpdate lets go.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}

 protected:
  TIndexFile(const TTableFieldAccess& table, TXBaseVersion version);

  // Reads the layout's tags into Tags(); marks the file damaged, or asks for
  // it to be closed, when it cannot be used.
  virtual void ReadIndexes() = 0;
  // Compiles the tag's key, raising the compiler's errors; the tag stays
  // uncompiled after a failure.
  void CompileTag(TIndexTagInfo& tag, std::int32_t maxKeyLength) const;
  void MarkDamaged(std::string what);
  void SetForceClose() { FForceClose = true; }
  void SetForceReadOnly() { FForceReadOnly = true; }
  void SetIndexVersion(TXBaseVersion version) { FIndexVersion = version; }
  // A single-index file: one unnamed tag, listed by its file name.
  void SetSingleIndex(bool single) { FSingleIndex = single; }
  std::vector<TIndexTagInfo>& Tags() { return FTags; }
  const TIndexTagInfo* SelectedTag() const;
  const TTableFieldAccess& Table() const { return FTable; }
  void SetUpdatable() {
    FUpdatable = true;
    FNotUpdatable.clear();
  }
  void SetNotUpdatable(std::string why) {
    FUpdatable = false;
    FNotUpdatable = std::move(why);
  }
  void AddUpkeep(std::unique_ptr<TTagUpkeep> upkeep) {
    upkeep->SetRecordReader(FReader);
    FUpkeeps.push_back(std::move(upkeep));
  }
  void ClearUpkeeps() { FUpkeeps.clear(); }

 private:
  // Applies a change to every tag under the file's lock; when one fails, the
  // tags already changed are undone.
  template <typename Change, typename Undo>
  void Run(Change&& change, Undo&& undo);

  void SelectIndex(int tag);

  const TTableFieldAccess& FTable;
  std::vector<TIndexTagInfo> FTags;
  std::string FIndexName;
  std::string FDamage;
  std::int32_t FSelectedIndex = -1;
  TXBaseVersion FIndexVersion;
  TIndexUpdateMode FUpdateMode = umCurrent;
  bool FSingleIndex = false;
  bool FOpened = false;
  bool FForceClose = false;
  bool FForceReadOnly = false;
  bool FUpdatable = false;
  std::string FNotUpdatable;
  std::vector<std::unique_ptr<TTagUpkeep>> FUpkeeps;
  TRecordReader FReader;
};

}  // namespace varkelo
