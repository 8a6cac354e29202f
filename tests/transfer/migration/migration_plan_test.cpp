// A migration's plan from sources built byte by byte: a container's long
// names, keys, relations and defaults; folders with free tables; names that
// would meet on the server; tags of some rows only, which are no keys;
// sources named from the working folder; and hostile containers, whose
// tables are reported and never opened.
#include "transfer/migration/migration_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sql/families/family_registry.h"
#include "support/cdx_builder.h"
#include "support/container_builder.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/sample_database.h"
#include "support/temp_folder.h"
#include "transfer/values/transfer_error.h"
#include "transfer/window_text.h"

namespace varkelo {
namespace {

using test::Le32;
using test::TContainerBuilder;
using test::TDbfBuilder;
using test::TTempFolder;

TMigrationPlan Plan(const std::vector<std::string>& sources, bool includeDeleted = false) {
  TRunOptions options = MigrateDefaults();
  options.Sources = sources;
  options.IncludeDeleted = includeDeleted;
  return PlanMigration(options, *ServerFamilyOf("postgresql"), TFormatSettings::Iso());
}

const TPlannedTable& Table(const TMigrationPlan& plan, const std::string& name) {
  const auto it = std::find_if(plan.Tables.begin(), plan.Tables.end(),
                               [&name](const TPlannedTable& t) { return t.Name == name; });
  EXPECT_NE(it, plan.Tables.end()) << name;
  return *it;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&part](const std::string& line) {
    return line.find(part) != std::string::npos;
  });
}

TEST(MigrationPlan, AContainerGivesLongNamesKeysRelationsAndDefaults) {
  TTempFolder folder;
  const TMigrationPlan plan = Plan({test::WriteSampleDatabase(folder.Path())});
  ASSERT_EQ(plan.Tables.size(), 3u);
  EXPECT_TRUE(plan.Warnings.empty()) << test::Italian(plan.Warnings.front());

  const TPlannedTable& customers = Table(plan, "customers");
  EXPECT_TRUE(customers.Problems.empty());
  EXPECT_EQ(customers.ColumnNames, (std::vector<std::string>{"customer_id", "customer_name",
                                                             "customer_notes", "joined_on"}));
  EXPECT_EQ(customers.RecordCount, 3);
  EXPECT_TRUE(Contains(customers.Script, "customer_notes text"));
  ASSERT_TRUE(customers.PrimaryKey.has_value());
  EXPECT_EQ(customers.PrimaryKey->Columns, std::vector<std::string>{"customer_id"});
  ASSERT_EQ(customers.KeyCandidates.size(), 1u);
  EXPECT_EQ(customers.KeyCandidates[0].Tag, "NAME_KEY");
  ASSERT_EQ(customers.Indexes.Indexes.size(), 4u);
  EXPECT_EQ(customers.Indexes.Indexes[1].UniqueStatement,
            "CREATE UNIQUE INDEX customers_NAME_KEY ON customers (customer_name)");
  EXPECT_EQ(customers.Indexes.Indexes[2].Statement,
            "CREATE INDEX customers_BY_NAME ON customers (upper(customer_name))");
  EXPECT_EQ(customers.Indexes.Indexes[3].Statement,
            "CREATE INDEX customers_LATER ON customers (customer_id) WHERE customer_id > 1");
  ASSERT_EQ(customers.Defaults.size(), 2u);
  EXPECT_EQ(customers.Defaults[0].Value, "'anonymous'");
  EXPECT_EQ(customers.Defaults[1].Column, "joined_on");
  EXPECT_EQ(customers.Defaults[1].Value, std::nullopt);

  const TPlannedTable& items = Table(plan, "order_items");
  EXPECT_EQ(items.ColumnNames,
            (std::vector<std::string>{"item_id", "order_id", "product_name", "remarks"}));
  EXPECT_EQ(Table(plan, "orders").Defaults[1].Value, "'false'");

  ASSERT_EQ(plan.Relations.size(), 2u);
  for (const TPlannedRelation& relation : plan.Relations) EXPECT_FALSE(relation.Problem);
  EXPECT_EQ(plan.Relations[0].Description, "orders (BY_CUST) -> customers (PK_CUST)");
  EXPECT_EQ(plan.Relations[0].ChildColumns, std::vector<std::string>{"customer_id"});
  EXPECT_EQ(plan.Tables[plan.Relations[1].Parent].Name, "orders");
  EXPECT_EQ(plan.Relations[1].Name, "order_items_by_order_fkey");
}

TEST(MigrationPlan, AFolderBringsItsContainerOnceAndItsFreeTablesWithTheirOwnNames) {
  TTempFolder folder;
  test::WriteSampleDatabase(folder.Path());
  TDbfBuilder(0x03).Field("CODE", 'C', 4).Record({"a"}).WriteTo(folder.Path() / "Loose.dbf");
  TDbfBuilder(0x30)
      .Field("CODE", 'C', 4)
      .Backlink("..\\elsewhere\\other.dbc")
      .WriteTo(folder.Path() / "bound.dbf");
  const TMigrationPlan plan = Plan({folder.Path().string()});
  std::vector<std::string> names;
  for (const TPlannedTable& table : plan.Tables) names.push_back(table.Name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"customers", "orders", "order_items", "Loose", "bound"}));
  EXPECT_EQ(Table(plan, "Loose").ColumnNames, std::vector<std::string>{"CODE"});
  EXPECT_EQ(Table(plan, "Loose").QuotedName, "Loose");
  EXPECT_EQ(test::Italian(Table(plan, "bound").Warnings),
            std::vector<std::string>{"La tabella appartiene al container ..\\elsewhere\\other.dbc, "
                                     "che non è migrato: le colonne prendono i nomi dei campi "
                                     "della tabella."});
}

TEST(MigrationPlan, TwoTablesWithOneNameOnTheServerAreRefused) {
  TTempFolder folder;
  TDbfBuilder(0x03).Field("CODE", 'C', 4).WriteTo(folder.Path() / "clienti.dbf");
  TDbfBuilder(0x03).Field("CODE", 'C', 4).WriteTo(folder.Path() / "CLIENTI.DBF");
  const std::string refusal =
      "Due tabelle avrebbero sul server lo stesso nome clienti: " + folder.File("CLIENTI.DBF") +
      " e " + folder.File("clienti.dbf") + ". Nessun dato è stato inviato.";
  EXPECT_EQ(test::ErrorOf([&] { Plan({folder.Path().string()}); }), refusal);
  // A draft shows the refusal on both tables' rows instead.
  TRunOptions options = MigrateDefaults();
  options.Sources = {folder.Path().string()};
  const TMigrationPlan draft =
      DraftMigration(options, *ServerFamilyOf("postgresql"), TFormatSettings::Iso());
  ASSERT_TRUE(draft.Refusal);
  EXPECT_EQ(test::Italian(*draft.Refusal), refusal);
  ASSERT_EQ(draft.Tables.size(), 2U);
  for (const TPlannedTable& table : draft.Tables) {
    ASSERT_EQ(table.Problems.size(), 1U) << table.Source;
    EXPECT_EQ(test::Italian(table.Problems[0]), refusal);
  }
  TTempFolder other;
  TDbfBuilder(0x03).Field("CODE", 'C', 4).WriteTo(other.Path() / "varkelo_migration.dbf");
  EXPECT_NE(test::ErrorOf([&] { Plan({other.Path().string()}); }), "");
}

// The refusal names the server families that can verify what they hold; a
// face asks for it by the profile's kind name before it offers a start.
TEST(MigrationPlan, AFamilyWithoutMigrationFormsIsRefused) {
  const std::string refusal =
      "La migrazione non è disponibile per il tipo di server mssql: i dati si verificano come la "
      "migrazione li confronta solo su PostgreSQL, MariaDB, SQLite.";
  EXPECT_EQ(test::ErrorOf([] {
              PlanMigration(MigrateDefaults(), *ServerFamilyOf("mssql"), TFormatSettings::Iso());
            }),
            refusal);
  const std::optional<TMessage> byKind = MigrationRefusal("mssql");
  ASSERT_TRUE(byKind);
  EXPECT_EQ(test::Italian(*byKind), refusal);
  EXPECT_FALSE(MigrationRefusal("postgresql"));
  ASSERT_TRUE(MigrationRefusal("oracle"));
  EXPECT_NE(test::Italian(*MigrationRefusal("oracle")).find("oracle"), std::string::npos);
}

TEST(MigrationPlan, ColumnsTheMigrationAddsCannotComeFromTheTable) {
  TTempFolder folder;
  const std::string file = TDbfBuilder(0x03)
                               .Field("IDKEY", 'C', 4)
                               .Field("DELETED", 'L', 1)
                               .WriteTo(folder.Path() / "t.dbf");
  EXPECT_EQ(Plan({file}).Tables[0].Problems.size(), 1u);
  EXPECT_EQ(Plan({file}, true).Tables[0].Problems.size(), 2u);
}

TEST(MigrationPlan, HostileContainersAreReportedPerTableAndTheirPathsNeverOpened) {
  TTempFolder outer;
  TDbfBuilder(0x03).Field("CODE", 'C', 4).WriteTo(outer.Path() / "secret.dbf");
  const std::filesystem::path db = outer.Path() / "db";
  std::filesystem::create_directories(db);
  test::WriteSampleTables(db);
  TContainerBuilder dbc = test::SampleContainer();
  const auto up = dbc.Table("up", "..\\secret.dbf");
  dbc.Field(up, "code");
  const auto absolute = dbc.Table("absolute", (outer.Path() / "secret.dbf").string());
  dbc.Field(absolute, "code");
  dbc.Object("Table", "cut", 1,
             TContainerBuilder::TextEntry(0x01, "orders.dbf") + Le32(500) + std::string("\1\0", 2));
  dbc.Field(99, "orphan");
  // A view and its fields: the view listed once, its fields no warnings.
  const auto view = dbc.Object("View", "recent", 1, "");
  for (const char* name : {"order_id", "placed"}) dbc.Field(view, name);
  const auto more = dbc.Table("more", "items.dbf");
  for (const char* name : {"a", "b", "c", "d", "e"}) dbc.Field(more, name);
  const TMigrationPlan plan = Plan({dbc.WriteTo(db, "app")});

  for (const char* name : {"up", "absolute"}) {
    const TPlannedTable& table = Table(plan, name);
    EXPECT_EQ(table.Source, "") << name;
    ASSERT_EQ(table.Problems.size(), 1u) << name;
    EXPECT_NE(test::Italian(table.Problems[0]).find("leads outside the container's folder"),
              std::string::npos);
  }
  EXPECT_TRUE(Contains(test::Italian(plan.Warnings), "claims 500 bytes, but the memo holds"));
  EXPECT_TRUE(Contains(test::Italian(plan.Warnings), "(Field \"orphan\") belongs to object 99"));
  const std::vector<std::string> warnings = test::Italian(plan.Warnings);
  EXPECT_EQ(
      std::count_if(warnings.begin(), warnings.end(),
                    [](const std::string& w) { return w.find("recent") != std::string::npos; }),
      1);
  EXPECT_TRUE(Contains(warnings, "la vista \"recent\" non viene trasferita"));
  const TPlannedTable& tooMany = Table(plan, "more");
  EXPECT_TRUE(tooMany.Problems.empty());
  EXPECT_EQ(tooMany.ColumnNames,
            (std::vector<std::string>{"ITEM_ID", "ORDER_ID", "PRODUCT_NA", "REMARKS"}));
  EXPECT_TRUE(
      Contains(test::Italian(tooMany.Warnings), "the container names 5 fields, its file has 4"));
  EXPECT_EQ(Table(plan, "customers").ColumnNames[0], "customer_id");
}

TEST(MigrationPlan, OnlyTagsOfEveryRowAreKeys) {
  TTempFolder folder;
  const std::string file = TDbfBuilder(0x30)
                               .LanguageId(0x03)
                               .ProductionIndex(1)
                               .Field("CODE", 'I', 4)
                               .Field("QTY", 'I', 4)
                               .WriteTo(folder.Path() / "t.dbf");
  test::TCdxBuilder()
      .Tag(test::TCdxTag("SOME", "QTY").WithFor("QTY > 0").AsCandidate().WithKeyLength(4))
      .Tag(test::TCdxTag("LIVE", "CODE").WithFor("!DELETED()").AsCandidate().WithKeyLength(4))
      .WriteTo(folder.File("t.cdx"));
  const TMigrationPlan plan = Plan({file});
  const TPlannedTable& table = plan.Tables.at(0);
  ASSERT_EQ(table.KeyCandidates.size(), 1u);
  EXPECT_EQ(table.KeyCandidates[0].Tag, "LIVE");
  ASSERT_EQ(table.Indexes.Indexes.size(), 2u);
  EXPECT_EQ(table.Indexes.Indexes[0].UniqueStatement,
            "CREATE UNIQUE INDEX t_SOME ON t (QTY) WHERE QTY > 0");
}

// The working folder changed for a scope, and restored.
class TWorkingFolder {
 public:
  explicit TWorkingFolder(const std::filesystem::path& folder)
      : FBefore(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~TWorkingFolder() { std::filesystem::current_path(FBefore); }
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;

 private:
  const std::filesystem::path FBefore;
};

TEST(MigrationPlan, RelativeSourcesAreTakenFromTheWorkingFolder) {
  TTempFolder folder;
  test::WriteSampleDatabase(folder.Path() / "db");
  TDbfBuilder(0x03).Field("CODE", 'C', 4).Record({"a"}).WriteTo(folder.Path() / "loose.dbf");
  const TWorkingFolder working(folder.Path());
  for (const std::vector<std::string>& sources :
       {std::vector<std::string>{"db"}, {"db/app.dbc", "./loose.dbf"}}) {
    const TMigrationPlan plan = Plan(sources);
    ASSERT_FALSE(plan.Tables.empty());
    for (const TPlannedTable& table : plan.Tables) {
      EXPECT_EQ(test::Italian(table.Problems), std::vector<std::string>{}) << table.Name;
      EXPECT_TRUE(std::filesystem::path(table.Source).is_absolute()) << table.Source;
      EXPECT_GT(table.RecordCount, 0) << table.Name;
    }
  }
}

}  // namespace
}  // namespace varkelo
