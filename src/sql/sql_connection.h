// The program's database connection: the six settings a profile gives it,
// Connect and Disconnect, and what the copy engine needs beyond single
// statements. The protocol name is a server kind name: it picks the server
// family (families/family_registry.h), which opens its driver when
// connecting; a name no family has fails to connect with a message naming it.
//
// The session is in auto-commit mode with UTF-8 as the client encoding.
// Settings changed while connected take effect at the next Connect. Every
// operation below Connected() first connects when the connection is closed,
// with the settings held at that moment. Failures raise ESqlError with the
// server's or the client library's message; no message holds the password.
//
// For the engine:
// - QuoteLiteral makes a value a literal the server reads back exactly.
// - SetDateOrder makes the session read dates in the user's order, at once
//   when connected and again after every later Connect.
// - TableExists looks a name up as the server resolves it in statements.
// - SelectValue reads the first column of a query's first row as text.
// - ReconnectIfLost is for the moment before a run: Connected() only says a
//   session was opened, and the server may have ended it since (a restart,
//   an administrator). One round trip tells; a lost session is dropped and
//   opened again with the settings held. Never used in the middle of a run,
//   where a lost session must end the run instead.
// - ExecuteBatch runs many statements as one unit: all stay or, at the first
//   failure, none (inside StartTransaction the caller's transaction is left
//   failed and must be rolled back); ESqlBatchError gives the failing index.
//   A driver that can pipelines the statements in one round trip.
// - BeginCopy streams rows through the family's bulk load (where it has
//   one), and ReadCopy reads rows back in the same text format.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/date_order.h"
#include "sql/core/sql_error.h"
#include "sql/drivers/sql_driver.h"
#include "sql/families/family_registry.h"

namespace varkelo {

class TSqlConnection {
 public:
  TSqlConnection();
  TSqlConnection(const TSqlConnection&) = delete;
  TSqlConnection& operator=(const TSqlConnection&) = delete;
  ~TSqlConnection();

  const std::string& HostName() const { return FSettings.HostName; }
  void SetHostName(std::string value) { FSettings.HostName = std::move(value); }
  int Port() const { return FSettings.Port; }
  void SetPort(int value) { FSettings.Port = value; }
  const std::string& User() const { return FSettings.User; }
  void SetUser(std::string value) { FSettings.User = std::move(value); }
  const std::string& Password() const { return FSettings.Password; }
  void SetPassword(std::string value) { FSettings.Password = std::move(value); }
  const std::string& Database() const { return FSettings.Database; }
  void SetDatabase(std::string value) { FSettings.Database = std::move(value); }
  const std::string& Protocol() const { return FSettings.Protocol; }
  void SetProtocol(std::string value) { FSettings.Protocol = std::move(value); }
  // All six at once, and the timeout: for more connections to the same server.
  const TSqlSettings& Settings() const { return FSettings; }
  void SetSettings(TSqlSettings settings) { FSettings = std::move(settings); }
  // Seconds a connect may take before it fails, so a dead server cannot hang the caller.
  int ConnectTimeout() const { return FSettings.ConnectTimeout; }
  void SetConnectTimeout(int seconds) { FSettings.ConnectTimeout = seconds; }

  void Connect();
  void Disconnect();
  bool Connected() const { return FDriver != nullptr; }
  void ReconnectIfLost();

  // The family of the protocol name; none for an unknown name.
  const TServerFamily* Family() const { return ServerFamilyOf(FSettings.Protocol); }
  // Needs no session; raises for an unknown protocol name.
  std::string QuoteLiteral(std::string_view value) const;

  std::optional<TDateOrder> DateOrder() const { return FDateOrder; }
  void SetDateOrder(std::optional<TDateOrder> order);

  void Execute(const std::string& statement);
  bool TableExists(const std::string& name);
  std::string SelectValue(const std::string& statement);
  void ExecuteBatch(const std::vector<std::string>& statements);
  void StartTransaction();
  void Commit();
  void Rollback();
  // Whether BeginCopy is available for the protocol name; needs no session.
  bool SupportsCopy() const { return Family() != nullptr && Family()->BulkLoad() != nullptr; }
  // Whether the server takes the bulk load too (TSqlDriver::TakesBulkLoad).
  bool TakesBulkLoad() { return SupportsCopy() && Driver().TakesBulkLoad(); }
  // The copy must be finished or dropped before the next statement.
  std::unique_ptr<TSqlCopyIn> BeginCopy(const std::string& statement);
  // Rows read back (the family's read-back statement), handed to `row` (see TSqlDriver).
  void ReadCopy(const std::string& statement, const std::function<bool(std::string_view)>& row);

 private:
  const TServerFamily& KnownFamily() const;
  TSqlDriver& Driver();

  TSqlSettings FSettings;
  std::optional<TDateOrder> FDateOrder;
  std::unique_ptr<TSqlDriver> FDriver;
};

}  // namespace varkelo
