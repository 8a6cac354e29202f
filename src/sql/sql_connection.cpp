// Driver choice, auto-connect and the session settings re-applied on connect.
#include "sql/sql_connection.h"

namespace varkelo {

namespace {

constexpr int kHighestPort = 65535;

}  // namespace

TSqlConnection::TSqlConnection() = default;
TSqlConnection::~TSqlConnection() = default;

const TServerFamily& TSqlConnection::KnownFamily() const {
  if (const TServerFamily* family = Family()) return *family;
  throw ESqlError(UnknownServerKindMessage(FSettings.Protocol));
}

void TSqlConnection::Connect() {
  if (FDriver) return;
  const TServerFamily& family = KnownFamily();
  if (FSettings.Port < 0 || FSettings.Port > kHighestPort)
    throw ESqlError("Invalid port number " + std::to_string(FSettings.Port));
  auto driver = family.OpenDriver(FSettings);
  if (FDateOrder) driver->SetDateOrder(*FDateOrder);
  FDriver = std::move(driver);
}

void TSqlConnection::Disconnect() {
  FDriver.reset();
}

void TSqlConnection::ReconnectIfLost() {
  if (FDriver) {
    try {
      FDriver->SelectValue("select 1");
      return;
    } catch (const ESqlError&) {
      // Whatever broke the round trip, a new session is the way on; when the
      // server is really gone, Connect says so.
      FDriver.reset();
    }
  }
  Connect();
}

TSqlDriver& TSqlConnection::Driver() {
  Connect();
  return *FDriver;
}

std::string TSqlConnection::QuoteLiteral(std::string_view value) const {
  return KnownFamily().QuoteLiteral(value);
}

void TSqlConnection::SetDateOrder(std::optional<TDateOrder> order) {
  if (FDriver && order) FDriver->SetDateOrder(*order);
  FDateOrder = order;
}

void TSqlConnection::Execute(const std::string& statement) {
  Driver().Execute(statement);
}

bool TSqlConnection::TableExists(const std::string& name) {
  return Driver().TableExists(name);
}

std::string TSqlConnection::SelectValue(const std::string& statement) {
  return Driver().SelectValue(statement);
}

void TSqlConnection::ExecuteBatch(const std::vector<std::string>& statements) {
  Driver().ExecuteBatch(statements);
}

void TSqlConnection::StartTransaction() {
  Driver().StartTransaction();
}

void TSqlConnection::Commit() {
  Driver().Commit();
}

void TSqlConnection::Rollback() {
  Driver().Rollback();
}

std::unique_ptr<TSqlCopyIn> TSqlConnection::BeginCopy(const std::string& statement) {
  return Driver().BeginCopy(statement);
}

void TSqlConnection::ReadCopy(const std::string& statement,
                              const std::function<bool(std::string_view)>& row) {
  Driver().ReadCopy(statement, row);
}

}  // namespace varkelo
