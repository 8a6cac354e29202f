// The sample database's tables, indexes, memo and container.
#include "support/sample_database.h"

#include <fstream>

#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/memo_builder.h"

namespace varkelo::test {

namespace {

constexpr std::uint8_t kUniqueTag = 0x40;

void WriteCustomers(const std::filesystem::path& folder) {
  TDbfBuilder(0x8B)
      .LanguageId(0x57)
      .ProductionIndex(1)
      .Field("CUST_ID", 'N', 6)
      .Field("CUST_NAME", 'C', 20)
      .Field("NOTES", 'M', 10)
      .Field("JOINED", 'D', 8)
      .Record({"     1", "Rossi", "         1", "20200101"})
      .Record({"     2", "Bianchi", "          ", "20210315"})
      .Record({"     3", "D'Angelo \xE8", "         2", "        "})
      .WriteTo(folder / "customers.dbf");
  std::ofstream(folder / "customers.dbt", std::ios::binary)
      << TMemoBuilder::Dbase(3, 512)
             .DbaseIv(1, "first line\r\nsecond \\ line")
             .DbaseIv(2, "perch\xE9 no")
             .Bytes();
  TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"PK_CUST", "CUST_ID", kUniqueTag, 'N', 12})
      .Tag({"NAME_KEY", "CUST_NAME"})
      .Tag({"BY_NAME", "UPPER(CUST_NAME)"})
      .WriteTo((folder / "customers.mdx").string());
}

void WriteOrders(const std::filesystem::path& folder) {
  TDbfBuilder(0x03)
      .LanguageId(0x57)
      .ProductionIndex(1)
      .Field("ORDER_ID", 'N', 6)
      .Field("CUST_ID", 'N', 6)
      .Field("AMOUNT", 'N', 10, 2)
      .Field("SHIPPED", 'L', 1)
      .Record({"    10", "     1", "     12.50", "T"})
      .Record({"    11", "     2", "      7.25", "F"})
      .Record({"    12", "     1", "    100.00", "T"})
      .WriteTo(folder / "orders.dbf");
  TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"PK_ORDER", "ORDER_ID", kUniqueTag, 'N', 12})
      .Tag({"BY_CUST", "CUST_ID", 0, 'N', 12})
      .WriteTo((folder / "orders.mdx").string());
}

void WriteItems(const std::filesystem::path& folder) {
  TDbfBuilder(0x03)
      .LanguageId(0x57)
      .ProductionIndex(1)
      .Field("ITEM_ID", 'N', 6)
      .Field("ORDER_ID", 'N', 6)
      .Field("PRODUCT", 'C', 15)
      .Record({"   100", "    10", "pen"})
      .Record({"   101", "    10", "ink"})
      .Record({"   102", "    99", "lost"})
      .WriteTo(folder / "items.dbf");
  TMdxBuilder()
      .LanguageId(0x57)
      .Tag({"PK_ITEM", "ITEM_ID", kUniqueTag, 'N', 12})
      .Tag({"BY_ORDER", "ORDER_ID", 0, 'N', 12})
      .WriteTo((folder / "items.mdx").string());
}

}  // namespace

void WriteSampleTables(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  WriteCustomers(folder);
  WriteOrders(folder);
  WriteItems(folder);
}

TContainerBuilder SampleContainer() {
  TContainerBuilder dbc;
  const auto customers = dbc.Table("customers", "customers.dbf", "PK_CUST");
  dbc.Field(customers, "customer_id");
  dbc.Field(customers, "customer_name", "\"anonymous\"");
  dbc.Field(customers, "customer_notes");
  dbc.Field(customers, "joined_on", "DATE() - 1");
  dbc.Index(customers, "PK_CUST", true);
  dbc.Index(customers, "NAME_KEY", true);
  dbc.Index(customers, "BY_NAME", false);
  const auto orders = dbc.Table("orders", "ORDERS.DBF", "PK_ORDER");
  dbc.Field(orders, "order_id");
  dbc.Field(orders, "customer_id");
  dbc.Field(orders, "amount", "0");
  dbc.Field(orders, "shipped", ".F.");
  dbc.Index(orders, "PK_ORDER", true);
  dbc.Index(orders, "BY_CUST", false);
  dbc.Relation(orders, "BY_CUST", "customers", "PK_CUST");
  const auto items = dbc.Table("order_items", "items.dbf", "PK_ITEM");
  dbc.Field(items, "item_id");
  dbc.Field(items, "order_id");
  dbc.Field(items, "product_name");
  dbc.Index(items, "PK_ITEM", true);
  dbc.Index(items, "BY_ORDER", false);
  dbc.Relation(items, "BY_ORDER", "orders", "PK_ORDER");
  return dbc;
}

std::string WriteSampleDatabase(const std::filesystem::path& folder) {
  WriteSampleTables(folder);
  return SampleContainer().WriteTo(folder, "app");
}

}  // namespace varkelo::test
