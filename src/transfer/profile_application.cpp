#include "transfer/profile_application.h"

#include "data/kinds/text_forms.h"

namespace varkelo {

void ApplyProfile(const TDataSet& profiles, TSqlConnection& connection) {
  connection.Disconnect();
  connection.SetHostName(profiles.FieldByName("host").AsString());
  connection.SetUser(profiles.FieldByName("user").AsString());
  connection.SetPassword(profiles.FieldByName("pass").AsString());
  connection.SetDatabase(profiles.FieldByName("database").AsString());
  connection.SetPort(StrToInt(profiles.FieldByName("port").AsString()));
  connection.SetProtocol(profiles.FieldByName("dbtype").AsString());
}

}  // namespace varkelo
