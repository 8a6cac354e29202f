// The three memo files a table can have: dBase (.dbt, the dBase III layout and
// the dBase IV/7 layout with block headers), FoxPro (.fpt) and the stand-in for
// a missing memo file of a table opened read-only, which reads every memo as
// empty and touches no file.
#pragma once

#include <memory>

#include "dbf/memo/memo_file.h"

namespace varkelo {

class TDbaseMemoFile : public TMemoFile {
 public:
  ~TDbaseMemoFile() override { Close(); }
  std::int32_t GetBlockLen() const override;
  std::optional<std::int64_t> GetMemoSize() const override;
  std::uint32_t GetNextFreeBlock() const override;
  void SetNextFreeBlock(std::uint32_t block) override;
  void SetBlockLen(std::int32_t length) override;

 protected:
  std::string MemoImage(std::string_view contents) const override;
};

class TFoxProMemoFile : public TMemoFile {
 public:
  ~TFoxProMemoFile() override { Close(); }
  std::int32_t GetBlockLen() const override;
  std::optional<std::int64_t> GetMemoSize() const override;
  std::uint32_t GetNextFreeBlock() const override;
  void SetNextFreeBlock(std::uint32_t block) override;
  void SetBlockLen(std::int32_t length) override;

 protected:
  std::string MemoImage(std::string_view contents) const override;
};

class TNullMemoFile : public TMemoFile {
 public:
  ~TNullMemoFile() override { Close(); }
  std::int32_t GetBlockLen() const override { return 0; }
  std::optional<std::int64_t> GetMemoSize() const override { return 0; }
  std::uint32_t GetNextFreeBlock() const override { return 0; }
  void SetNextFreeBlock(std::uint32_t) override {}
  void SetBlockLen(std::int32_t) override {}

 protected:
  bool HasFile() const override { return false; }
  std::string MemoImage(std::string_view) const override { return {}; }
};

// The memo file for a table of the given kind: the null memo file when the
// table is opened read-only and its memo file does not exist, else the FoxPro
// file for FoxPro kinds and the dBase file for all others. The version is set.
std::unique_ptr<TMemoFile> NewMemoFile(TXBaseVersion version, bool readOnlyAndMissing);

}  // namespace varkelo
