// Cursors over a table's paged file. TVirtualCursor is what the table dataset
// walks with; TDbfCursor walks the records in physical order, its one position
// being both the physical and the sequential record number: 0 before the
// first record, n on record n, record count + 1 after the last.
#pragma once

#include <cstdint>

#include "dbf/core/paged_file.h"

namespace varkelo {

class TVirtualCursor {
 public:
  explicit TVirtualCursor(TPagedFile& file) : FFile(file) {}
  virtual ~TVirtualCursor() = default;
  TVirtualCursor(const TVirtualCursor&) = delete;
  TVirtualCursor& operator=(const TVirtualCursor&) = delete;

  virtual std::int32_t GetPhysicalRecNo() const = 0;
  virtual std::int32_t GetSequentialRecNo() const = 0;
  virtual std::int32_t GetSequentialRecordCount() = 0;
  virtual void SetPhysicalRecNo(std::int32_t recNo) = 0;
  virtual void SetSequentialRecNo(std::int32_t recNo) = 0;
  // Move one record; false when the new position holds no record.
  virtual bool Next() = 0;
  virtual bool Prev() = 0;
  // Before the first record / after the last.
  virtual void First() = 0;
  virtual void Last() = 0;

  TPagedFile& File() const { return FFile; }

 private:
  TPagedFile& FFile;
};

class TDbfCursor : public TVirtualCursor {
 public:
  using TVirtualCursor::TVirtualCursor;

  std::int32_t GetPhysicalRecNo() const override { return FPhysicalRecNo; }
  std::int32_t GetSequentialRecNo() const override { return FPhysicalRecNo; }
  // Every record slot of the file, those flagged deleted included.
  std::int32_t GetSequentialRecordCount() override { return File().RecordCount(); }
  void SetPhysicalRecNo(std::int32_t recNo) override { FPhysicalRecNo = recNo; }
  void SetSequentialRecNo(std::int32_t recNo) override { FPhysicalRecNo = recNo; }
  bool Next() override;
  bool Prev() override;
  void First() override { FPhysicalRecNo = 0; }
  void Last() override;

 private:
  std::int32_t FPhysicalRecNo = 0;
};

}  // namespace varkelo
