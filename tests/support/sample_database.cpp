// The sample database's tables, indexes, memos and container.
#include "support/sample_database.h"

#include <fstream>

#include "support/cdx_builder.h"
#include "support/dbf_builder.h"
#include "support/memo_builder.h"

namespace varkelo::test {

namespace {

// Table type byte written into each table's header.
constexpr std::uint8_t kVisualFoxPro = 0x30;
// Language id for the tables, matching the 0xE8 and 0xE9 bytes in the sample text.
constexpr std::uint8_t kWindowsAnsi = 0x03;
// Flag that each table has its structural .cdx beside it.
constexpr std::uint8_t kStructuralIndex = 0x01;
constexpr std::uint16_t kMemoBlock = 64;
// The first block behind the memo file's 512-byte header.
constexpr std::uint32_t kFirstMemoBlock = 512 / kMemoBlock;
// Each table points back to its container; WriteSampleDatabase writes the container under the same
// name, "app".
constexpr char kBacklink[] = "app.dbc";
// Key length of the integer tags, the same 4 bytes as the 'I' fields they index.
constexpr int kIntegerKey = 4;

TDbfBuilder VisualFoxProTable() {
  TDbfBuilder builder(kVisualFoxPro);
  builder.LanguageId(kWindowsAnsi).ProductionIndex(kStructuralIndex).Backlink(kBacklink);
  return builder;
}

// Rossi's notes are at block 8 and D'Angelo's at block 9, while Bianchi's pointer of 0 names no
// memo. D'Angelo's join date is blank, and his name holds the byte 0xE8.
void WriteCustomers(const std::filesystem::path& folder) {
  VisualFoxProTable()
      .Field("CUSTOMER_I", 'I', 4)
      .Field("CUSTOMER_N", 'C', 20)
      .Field("NOTES", 'M', 4)
      .Field("JOINED_ON", 'D', 8)
      .Record({Le32(1), "Rossi", Le32(kFirstMemoBlock), "20200101"})
      .Record({Le32(2), "Bianchi", Le32(0), "20210315"})
      .Record({Le32(3), "D'Angelo \xE8", Le32(kFirstMemoBlock + 1), "        "})
      .WriteTo(folder / "customers.dbf");
  // kFirstMemoBlock + 2 is 10, one past the two memos at blocks 8 and 9.
  std::ofstream(folder / "customers.fpt", std::ios::binary)
      << TMemoBuilder::FoxPro(kFirstMemoBlock + 2, kMemoBlock)
             .Fox(kFirstMemoBlock, "first line\r\nsecond \\ line")
             .Fox(kFirstMemoBlock + 1, "perch\xE9 no")
             .Bytes();
  // Tag expressions name fields by the container's long names, not the 10-character .dbf names;
  // NAME_KEY and BY_NAME use key length 20, the width of CUSTOMER_N.
  TCdxBuilder()
      .Tag(TCdxTag("PK_CUST", "customer_id").AsCandidate().WithKeyLength(kIntegerKey))
      .Tag(TCdxTag("NAME_KEY", "customer_name").AsCandidate().WithKeyLength(20))
      .Tag(TCdxTag("BY_NAME", "UPPER(customer_name)").WithKeyLength(20))
      .Tag(TCdxTag("LATER", "customer_id").WithFor("customer_id > 1").WithKeyLength(kIntegerKey))
      .WriteTo((folder / "customers.cdx").string());
}

void WriteOrders(const std::filesystem::path& folder) {
  VisualFoxProTable()
      .Field("ORDER_ID", 'I', 4)
      .Field("CUSTOMER_I", 'I', 4)
      .Field("AMOUNT", 'N', 10, 2)
      .Field("SHIPPED", 'L', 1)
      .Record({Le32(10), Le32(1), "     12.50", "T"})
      .Record({Le32(11), Le32(2), "      7.25", "F"})
      .Record({Le32(12), Le32(1), "    100.00", "T"})
      .WriteTo(folder / "orders.dbf");
  // Orders has no memo field, so no .fpt is written for it.
  TCdxBuilder()
      .Tag(TCdxTag("PK_ORDER", "order_id").AsCandidate().WithKeyLength(kIntegerKey))
      .Tag(TCdxTag("BY_CUST", "customer_id").WithKeyLength(kIntegerKey))
      .WriteTo((folder / "orders.cdx").string());
}

// Item 102 points at order 99, which no order has; items 100 and 101 belong to order 10.
void WriteItems(const std::filesystem::path& folder) {
  VisualFoxProTable()
      .Field("ITEM_ID", 'I', 4)
      .Field("ORDER_ID", 'I', 4)
      .Field("PRODUCT_NA", 'C', 15)
      .Field("REMARKS", 'M', 4)
      .Record({Le32(100), Le32(10), "pen", Le32(kFirstMemoBlock)})
      .Record({Le32(101), Le32(10), "ink", Le32(0)})
      .Record({Le32(102), Le32(99), "lost", Le32(0)})
      .WriteTo(folder / "items.dbf");
  // kFirstMemoBlock + 1 is 9, one past the only memo, at block 8.
  std::ofstream(folder / "items.fpt", std::ios::binary)
      << TMemoBuilder::FoxPro(kFirstMemoBlock + 1, kMemoBlock)
             .Fox(kFirstMemoBlock, "blue, \"fine\" nib")
             .Bytes();
  TCdxBuilder()
      .Tag(TCdxTag("PK_ITEM", "item_id").AsCandidate().WithKeyLength(kIntegerKey))
      .Tag(TCdxTag("BY_ORDER", "order_id").WithKeyLength(kIntegerKey))
      .WriteTo((folder / "items.cdx").string());
}

}  // namespace

// create_directories makes the folder and any missing parents, and does nothing when the folder is
// already there.
void WriteSampleTables(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  WriteCustomers(folder);
  WriteOrders(folder);
  WriteItems(folder);
}

// A field's third argument is its default as a Visual FoxPro expression.
TContainerBuilder SampleContainer() {
  TContainerBuilder dbc;
  const auto customers = dbc.Table("customers", "customers.dbf", "PK_CUST");
  dbc.Field(customers, "customer_id");
  // The string default keeps its own quotes, because it is an expression.
  dbc.Field(customers, "customer_name", "\"anonymous\"");
  dbc.Field(customers, "customer_notes");
  dbc.Field(customers, "joined_on", "DATE() - 1");
  dbc.Index(customers, "PK_CUST", true);
  dbc.Index(customers, "NAME_KEY", true);
  dbc.Index(customers, "BY_NAME", false);
  dbc.Index(customers, "LATER", false);
  // The path is given in upper case, unlike the orders.dbf written by WriteOrders.
  const auto orders = dbc.Table("orders", "ORDERS.DBF", "PK_ORDER");
  dbc.Field(orders, "order_id");
  dbc.Field(orders, "customer_id");
  dbc.Field(orders, "amount", "0");
  dbc.Field(orders, "shipped", ".F.");
  dbc.Index(orders, "PK_ORDER", true);
  dbc.Index(orders, "BY_CUST", false);
  // Every order's customer_id (1, 2, 1) is present in customers.
  dbc.Relation(orders, "BY_CUST", "customers", "PK_CUST");
  const auto items = dbc.Table("order_items", "items.dbf", "PK_ITEM");
  dbc.Field(items, "item_id");
  dbc.Field(items, "order_id");
  dbc.Field(items, "product_name");
  dbc.Field(items, "remarks");
  dbc.Index(items, "PK_ITEM", true);
  dbc.Index(items, "BY_ORDER", false);
  dbc.Relation(items, "BY_ORDER", "orders", "PK_ORDER");
  return dbc;
}

// The tables come first, then the container that describes them.
std::string WriteSampleDatabase(const std::filesystem::path& folder) {
  WriteSampleTables(folder);
  return SampleContainer().WriteTo(folder, "app");
}

}  // namespace varkelo::test
