// Whole migrations of a database container against the test PostgreSQL
// server, each in a database of its own: long names, keys, indexes, foreign
// keys and defaults; the verification, and a row changed behind its back; a
// migration cut part-way and resumed.
#include "transfer/migration/migration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/md5.h"
#include "migration_fixture.h"
#include "sql/core/sql_lines.h"
#include "sql/families/family_registry.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"
#include "support/pg_rows.h"
#include "support/pg_scratch_database.h"
#include "support/sample_database.h"
#include "support/temp_folder.h"
#include "transfer/migration/table_verification.h"
#include "transfer/window_text.h"

namespace varkelo {
namespace {

using test::Migrate;
using test::MigrationOptions;
using test::Outcomes;
using test::QueryRows;
using test::TableReport;
using test::TDbfBuilder;
using test::TPgServer;
using test::TRow;
using test::TTempFolder;

// Every row of the table in key order as one text, the key itself left out:
// a batch rolled back and replayed leaves a gap in the key's sequence.
std::string Contents(const TPgServer& server, const std::string& table) {
  // The aggregate has no group by, so it always gives one row with one column, which is what
  // at(0).at(0) takes; on an empty table string_agg yields null, and value_or turns that into an
  // empty text.
  return QueryRows(server,
                   "select string_agg((to_jsonb(t) - 'idkey')::text, '|' order by idkey) "
                   "from " +
                       table + " t")
      .at(0)
      .at(0)
      .value_or("");
}

// Gives the name, type letter and definition of each constraint on the table, sorted by name so
// that comparisons do not depend on catalog order. The name is cast to regclass, so a table that
// does not exist makes the query fail instead of returning no rows.
std::vector<TRow> Constraints(const TPgServer& server, const std::string& table) {
  return QueryRows(server,
                   "select conname, contype, pg_get_constraintdef(oid) from pg_constraint "
                   "where conrelid = '" +
                       table + "'::regclass order by conname");
}

// Matches on the bare table name with no schema filter, so the index definitions come back
// qualified with public.
std::vector<TRow> Indexes(const TPgServer& server, const std::string& table) {
  return QueryRows(server, "select indexname, indexdef from pg_indexes where tablename = '" +
                               table + "' order by indexname");
}

TEST(Migration, AContainerArrivesWithLongNamesKeysIndexesForeignKeysAndDefaults) {
  VARKELO_REQUIRE_PG(testServer);
  const test::TPgScratchDatabase database(testServer);
  const TPgServer& server = database.Server();
  TTempFolder folder;
  // The only source is the sample database, written into the temporary folder.
  const TRunOptions options = MigrationOptions({test::WriteSampleDatabase(folder.Path())});
  const TMigrationReport report = Migrate(server, options);

  EXPECT_TRUE(report.AllMatched()) << Outcomes(report);
  // Each sample table holds three records, and each one must have arrived as three rows that
  // matched.
  for (const TTableReport& table : report.Tables) {
    EXPECT_EQ(table.Outcome, toMatched) << table.Table;
    EXPECT_EQ(table.Records, 3) << table.Table;
    EXPECT_EQ(table.Rows, 3) << table.Table;
  }
  // idkey comes ahead of the source's own fields, and the notes field arrives as unbounded text
  // while the name arrives as character varying.
  EXPECT_EQ(QueryRows(server,
                      "select column_name || ' ' || data_type from information_schema.columns "
                      "where table_name = 'customers' order by ordinal_position"),
            (std::vector<TRow>{{"idkey integer"},
                               {"customer_id integer"},
                               {"customer_name character varying"},
                               {"customer_notes text"},
                               {"joined_on date"}}));
  // A CR LF pair, a backslash, a quote, non-ASCII bytes and nulls in both a text column and a date
  // column must all read back unchanged.
  EXPECT_EQ(QueryRows(server,
                      "select customer_name, customer_notes, joined_on from customers "
                      "order by idkey"),
            (std::vector<TRow>{{"Rossi", "first line\r\nsecond \\ line", "2020-01-01"},
                               {"Bianchi", std::nullopt, "2021-03-15"},
                               {"D'Angelo \xC3\xA8", "perch\xC3\xA9 no", std::nullopt}}));
  // The amounts keep two decimals as numeric values: 7.25 stays 7.25 and 100 comes back as 100.00.
  EXPECT_EQ(QueryRows(server, "select amount, pg_typeof(amount)::text from orders order by idkey"),
            (std::vector<TRow>{{"12.50", "numeric"}, {"7.25", "numeric"}, {"100.00", "numeric"}}));
  EXPECT_EQ(QueryRows(server, "select product_name, remarks from order_items order by idkey"),
            (std::vector<TRow>{
                {"pen", "blue, \"fine\" nib"}, {"ink", std::nullopt}, {"lost", std::nullopt}}));
  // The only constraint on customers is its primary key; the unique rule on customer_name shows up
  // among the indexes below and not here.
  EXPECT_EQ(Constraints(server, "customers"),
            (std::vector<TRow>{{"customers_pkey", "p", "PRIMARY KEY (customer_id)"}}));
  EXPECT_EQ(
      Constraints(server, "orders"),
      (std::vector<TRow>{{"orders_by_cust_fkey", "f",
                          "FOREIGN KEY (customer_id) REFERENCES customers(customer_id) DEFERRABLE"},
                         {"orders_pkey", "p", "PRIMARY KEY (order_id)"}}));
  // Sorted by name, these are an expression index on upper(customer_name), the unique index on
  // idkey, a partial index with its WHERE clause, the unique index on the name, and the index
  // behind the primary key.
  EXPECT_EQ(
      Indexes(server, "customers"),
      (std::vector<TRow>{{"customers_by_name",
                          "CREATE INDEX customers_by_name ON public.customers USING btree "
                          "(upper((customer_name)::text))"},
                         {"customers_idkey",
                          "CREATE UNIQUE INDEX customers_idkey ON public.customers USING btree "
                          "(idkey)"},
                         {"customers_later",
                          "CREATE INDEX customers_later ON public.customers USING btree "
                          "(customer_id) WHERE (customer_id > 1)"},
                         {"customers_name_key",
                          "CREATE UNIQUE INDEX customers_name_key ON public.customers USING btree "
                          "(customer_name)"},
                         {"customers_pkey",
                          "CREATE UNIQUE INDEX customers_pkey ON public.customers USING btree "
                          "(customer_id)"}}));

  ASSERT_EQ(report.Relations.size(), 2u);
  EXPECT_TRUE(report.Relations[0].Created);
  EXPECT_EQ(report.Relations[0].Orphans, 0);
  // The second relation is left out because one child row has no parent; the message gives that
  // count.
  EXPECT_FALSE(report.Relations[1].Created);
  EXPECT_EQ(report.Relations[1].Orphans, 1);
  EXPECT_EQ(test::Italian(report.Relations[1].Problem),
            "1 righe senza la riga madre: la chiave esterna non è stata creata.");
  // Since that foreign key was not created, order_items keeps only its primary key.
  EXPECT_EQ(Constraints(server, "order_items"),
            (std::vector<TRow>{{"order_items_pkey", "p", "PRIMARY KEY (item_id)"}}));

  // These are the defaults that reached the server. idkey is left out because its default comes
  // from its sequence and not from the source.
  EXPECT_EQ(QueryRows(server,
                      "select table_name, column_name, column_default from "
                      "information_schema.columns where column_default is not null and "
                      "table_name in ('customers', 'orders') and column_name <> 'idkey' "
                      "order by 1, 2"),
            (std::vector<TRow>{{"customers", "customer_name", "'anonymous'::character varying"},
                               {"orders", "amount", "'0'::numeric"},
                               {"orders", "shipped", "false"}}));
  // Four defaults are reported. The second one was not applied, and the report keeps its
  // expression exactly as the source wrote it.
  ASSERT_EQ(report.Defaults.size(), 4u);
  EXPECT_FALSE(report.Defaults[1].Applied);
  EXPECT_EQ(report.Defaults[1].Expression, "DATE() - 1");
  // The second test shows that a table whose verification differs gets no row here, so a row here
  // means the table was verified.
  EXPECT_EQ(QueryRows(server, "select table_name, records from varkelo_migration order by 1"),
            (std::vector<TRow>{{"customers", "3"}, {"order_items", "3"}, {"orders", "3"}}));

  // Each checksum is the MD5 of what the dry run's reading prints, so anyone
  // can compute it again.
  const TMigrationPlan plan =
      PlanMigration(options, *ServerFamilyOf("postgresql"), TFormatSettings::Iso());
  TSqlConnection connection;
  connection.SetSettings(test::SettingsOf(server));
  for (const TPlannedTable& table : plan.Tables) {
    const std::vector<std::string> reading =
        ReadBackStatements(*ServerFamilyOf("postgresql"), table, TFormatSettings::Iso(), options);
    ASSERT_FALSE(reading.empty());
    // Every statement except the last is run as it is; the last one is read as COPY output, one
    // row at a time.
    for (std::size_t i = 0; i + 1 < reading.size(); ++i) connection.Execute(reading[i]);
    TMd5 md5;
    // Each row is hashed followed by a newline, and the callback returns true for each row.
    connection.ReadCopy(reading.back(), [&md5](std::string_view row) {
      md5.Add(row);
      md5.Add("\n");
      return true;
    });
    // The report keeps only the first 16 hex digits, which is 64 of the digest's 128 bits.
    EXPECT_EQ(Md5Hex(md5.Finish()).substr(0, 16), TableReport(report, table.Name).Checksum)
        << table.Name;
  }
}

TEST(Migration, ARowChangedBeforeTheVerificationIsNamedWithItsRecordAndColumn) {
  VARKELO_REQUIRE_PG(testServer);
  const struct {
    std::string Change;
    std::int64_t Record, RecNo;
    // Delete leaves Column empty. The inserted row is record 4 with RecNo 0, because no record of
    // the file stands behind it.
    std::string Column, Text;
  } cases[] = {
      {"update orders set amount = 13 where order_id = 12", 3, 3, "amount",
       "record 3 (n. 3 nel file), colonna amount: il valore sul server è diverso"},
      {"update orders set shipped = null where order_id = 10", 1, 1, "shipped",
       "record 1 (n. 1 nel file), colonna shipped: il valore sul server è diverso"},
      {"delete from orders where order_id = 12", 3, 3, "",
       "record 3 (n. 3 nel file): manca sul server"},
      {"insert into orders (order_id) values (13)", 4, 0, "",
       "la riga 4 sul server non ha un record nel file"},
  };
  // Each case gets a fresh database, so one change never carries over into the next case.
  for (const auto& c : cases) {
    const test::TPgScratchDatabase database(testServer);
    const TPgServer& server = database.Server();
    TTempFolder folder;
    TMigrationEvents events;
    // The hook runs once for each table. The change is made only before orders is checked, so
    // customers still matches.
    events.BeforeVerification = [&server, &c](const std::string& table) {
      if (table == "orders") test::ExecuteOn(server, c.Change);
    };
    const TMigrationReport report =
        Migrate(server, MigrationOptions({test::WriteSampleDatabase(folder.Path())}), events);

    EXPECT_FALSE(report.AllMatched()) << c.Change;
    const TTableReport& orders = TableReport(report, "orders");
    EXPECT_EQ(orders.Outcome, toDiffers) << c.Change;
    ASSERT_TRUE(orders.Difference.has_value()) << c.Change;
    EXPECT_EQ(orders.Difference->Record, c.Record) << c.Change;
    EXPECT_EQ(orders.Difference->RecNo, c.RecNo) << c.Change;
    EXPECT_EQ(orders.Difference->Column, c.Column) << c.Change;
    EXPECT_EQ(test::Italian(orders.Errors), std::vector<std::string>{c.Text}) << c.Change;
    EXPECT_EQ(TableReport(report, "customers").Outcome, toMatched) << c.Change;
    // The differing table is not recorded as migrated.
    EXPECT_EQ(
        QueryRows(server, "select count(*) from varkelo_migration where table_name = 'orders'"),
        (std::vector<TRow>{{"0"}}))
        << c.Change;
  }
}

// Two tables of 3000 records.
void WriteCutTables(const TTempFolder& folder) {
  for (const char* name : {"cut_a", "cut_b"}) {
    TDbfBuilder builder(0x03);
    builder.LanguageId(0x57).Field("CODE", 'N', 8).Field("NAME", 'C', 12);
    // CODE runs from 1 to 3000, so code 2500 is the 2500th record.
    for (int i = 1; i <= 3000; ++i) builder.Record({std::to_string(i), "n" + std::to_string(i)});
    builder.WriteTo(folder.Path() / (std::string(name) + ".dbf"));
  }
}

TEST(Migration, AMigrationCutPartWayAndResumedEndsAsAnUninterruptedOne) {
  VARKELO_REQUIRE_PG(testServer);
  for (const TCopyMode mode : {cmCopy, cmBatch}) {
    SCOPED_TRACE(mode == cmCopy ? "copy" : "batch");
    TTempFolder folder;
    WriteCutTables(folder);
    // Both modes share these options. Resume is switched on and off later in the test.
    TRunOptions options = MigrationOptions({folder.Path().string()}, 1);
    options.Mode = mode;
    std::string expectedA;
    std::string expectedB;
    std::vector<TRow> expectedConstraints;
    {
      // The uninterrupted baseline lives in its own database, which is dropped at the end of this
      // block; only its contents and cut_b's constraints are kept.
      const test::TPgScratchDatabase uninterrupted(testServer);
      ASSERT_TRUE(Migrate(uninterrupted.Server(), options).AllMatched());
      expectedA = Contents(uninterrupted.Server(), "cut_a");
      expectedB = Contents(uninterrupted.Server(), "cut_b");
      expectedConstraints = Constraints(uninterrupted.Server(), "cut_b");
    }

    // The server refuses record 2500 of cut_b, which it holds already empty.
    const test::TPgScratchDatabase database(testServer);
    const TPgServer& server = database.Server();
    const TMigrationPlan plan =
        PlanMigration(options, *ServerFamilyOf("postgresql"), TFormatSettings::Iso());
    // This runs the create script of the plan's second table, which is cut_b here, so the table is
    // already on the server before the migration starts.
    test::ExecuteOn(server, StatementText(plan.Tables[1].Script));
    test::ExecuteOn(server, "alter table cut_b add constraint stop_here check (code <> 2500)");
    // Without Resume, the cut_b that already exists would stop the run before anything is sent, as
    // the call further down shows.
    options.Resume = true;
    const TMigrationReport first = Migrate(server, options);
    EXPECT_EQ(TableReport(first, "cut_a").Outcome, toMatched);
    const TTableReport& broken = TableReport(first, "cut_b");
    EXPECT_EQ(broken.Outcome, toFailed);
    ASSERT_FALSE(broken.Errors.empty());
    const std::string error = test::Italian(broken.Errors[0]);
    EXPECT_NE(error.find("stop_here"), std::string::npos) << error;
    // Batch mode keeps the 2499 rows before the refused record. Copy mode keeps nothing of a
    // failed copy, so no count is checked for it.
    if (mode == cmBatch) {
      EXPECT_NE(error.find("al record 2500 di 3000"), std::string::npos) << error;
      EXPECT_EQ(QueryRows(server, "select count(*) from cut_b"), (std::vector<TRow>{{"2499"}}));
    }

    test::ExecuteOn(server, "alter table cut_b drop constraint stop_here");
    // With the cause removed, a run without Resume is still refused because the tables are already
    // on the server.
    options.Resume = false;
    EXPECT_NE(test::ErrorOf([&] { Migrate(server, options); }).find("esistono già sul server"),
              std::string::npos);
    options.Resume = true;
    const TMigrationReport second = Migrate(server, options);
    EXPECT_TRUE(second.AllMatched()) << Outcomes(second);
    // cut_a was verified in the first run and is not loaded again; cut_b is completed from its
    // 2499 rows or from empty.
    EXPECT_EQ(TableReport(second, "cut_a").Outcome, toVerifiedBefore);
    EXPECT_EQ(TableReport(second, "cut_b").Outcome, toMatched);
    EXPECT_EQ(Contents(server, "cut_a"), expectedA);
    EXPECT_EQ(Contents(server, "cut_b"), expectedB);
    EXPECT_EQ(Constraints(server, "cut_b"), expectedConstraints);
  }
}

}  // namespace
}  // namespace varkelo
