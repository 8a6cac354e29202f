// Running migrations for the tests.
#include "migration_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sql/families/family_registry.h"
#include "transfer/window_text.h"

namespace varkelo::test {

TSqlSettings SettingsOf(const TPgServer& server) {
  TSqlSettings settings;
  settings.HostName = server.Host;
  settings.Port = server.Port;
  settings.User = server.User;
  settings.Password = server.Password;
  settings.Database = server.Database;
  settings.Protocol = "postgresql";
  return settings;
}

TRunOptions MigrationOptions(const std::vector<std::string>& sources, std::size_t jobs) {
  TRunOptions options = MigrateDefaults();
  options.Sources = sources;
  options.Jobs = jobs;
  return options;
}

TMigrationReport Migrate(const TPgServer& server, const TRunOptions& options,
                         const TMigrationEvents& events) {
  const TMigrationPlan plan =
      PlanMigration(options, *ServerFamilyOf("postgresql"), TFormatSettings::Iso());
  return RunMigration(plan, options, SettingsOf(server), TFormatSettings::Iso(), events);
}

TMigrationReport Migrate(const TDestination& destination, const TRunOptions& options,
                         const TMigrationEvents& events) {
  const TMigrationPlan plan =
      PlanMigration(options, *ServerFamilyOf(destination.Kind), TFormatSettings::Iso());
  return RunMigration(plan, options, destination.Settings, TFormatSettings::Iso(), events);
}

const TTableReport& TableReport(const TMigrationReport& report, const std::string& name) {
  const auto it = std::find_if(report.Tables.begin(), report.Tables.end(),
                               [&name](const TTableReport& t) { return t.Table == name; });
  if (it == report.Tables.end()) {
    ADD_FAILURE() << "no report of table " << name;
    static const TTableReport kNone;
    return kNone;
  }
  return *it;
}

std::string Outcomes(const TMigrationReport& report) {
  std::string text;
  for (const TTableReport& table : report.Tables) {
    text += table.Table + ": " + std::string(OutcomeText(table.Outcome));
    for (const std::string& error : Italian(table.Errors)) text += " [" + error + "]";
    text += "\n";
  }
  return text;
}

}  // namespace varkelo::test
