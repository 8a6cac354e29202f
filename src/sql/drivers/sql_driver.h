// The one interface every driver implements. A driver is a live session:
// opened by its server family (families/server_family.h), closed when destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/date_order.h"

namespace varkelo {

struct TSqlSettings {
  std::string HostName;
  int Port = 0;  // 0: the client library's default
  std::string User;
  std::string Password;
  std::string Database;
  std::string Protocol;
  int ConnectTimeout = 15;  // seconds
};

// Rows streamed into a table by one COPY statement, which is sent when the
// copy is made: a statement the server refuses raises when the first rows go
// or at the end. Destroying it before Finish abandons the copy, and nothing
// of it stays on the server (once End has gone, the server decides alone).
class TSqlCopyIn {
 public:
  virtual ~TSqlCopyIn() = default;
  virtual void AddField(std::string_view value) = 0;
  virtual void AddNull() = 0;
  virtual void EndRow() = 0;
  // Whole rows already in the text format (core/copy_text.h), each ended by
  // a line feed; the caller may reuse the text as soon as the call returns.
  virtual void AddRows(std::string_view rows) = 0;
  // Sends what is left and the end of the copy, without waiting for the
  // server; no rows may follow.
  virtual void End() = 0;
  // Ends the copy when End has not, and returns the number of rows the
  // server stored; raises the server's refusal.
  virtual std::uint64_t Finish() = 0;
};

class TSqlDriver {
 public:
  virtual ~TSqlDriver() = default;
  virtual void Execute(const std::string& statement) = 0;
  virtual void ExecuteBatch(const std::vector<std::string>& statements) = 0;
  virtual void SetDateOrder(TDateOrder order) = 0;
  virtual bool TableExists(const std::string& name) = 0;
  // The first column of the first row as text; empty when there is no row
  // or the value is NULL.
  virtual std::string SelectValue(const std::string& statement) = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual std::unique_ptr<TSqlCopyIn> BeginCopy(const std::string& statement) = 0;
  // Whether the server takes the family's bulk load in this session: a
  // server may refuse it (MariaDB with local files off).
  virtual bool TakesBulkLoad() { return true; }
  // Runs a COPY ... TO STDOUT and hands each row (core/copy_text.h, without
  // its line feed) to `row`, until the rows end or `row` says false; the
  // rows left are then read and dropped, so the session stays usable.
  virtual void ReadCopy(const std::string& statement,
                        const std::function<bool(std::string_view)>& row) = 0;
};

}  // namespace varkelo
