// A small application's database built byte by byte for the migration's
// tests: a Visual FoxPro database container (app.dbc with its .dct) of three
// Visual FoxPro tables, each with its structural .cdx, whose tag keys name
// the fields by the container's long names, as Visual FoxPro writes them.
//
// - customers (customers.dbf, .fpt, .cdx): CUSTOMER_I (I), CUSTOMER_N (C),
//   NOTES (M), JOINED_ON (D), long names customer_id, customer_name,
//   customer_notes, joined_on; primary key tag PK_CUST (customer_id),
//   candidate NAME_KEY (customer_name), tag BY_NAME (UPPER(customer_name)),
//   tag LATER (customer_id FOR customer_id > 1); defaults "anonymous" for
//   customer_name and DATE() - 1 for joined_on, which maps onto nothing.
// - orders (orders.dbf, .cdx): ORDER_ID (I), CUSTOMER_I (I), AMOUNT (N 10,2),
//   SHIPPED (L), long names order_id, customer_id, amount, shipped; primary
//   key PK_ORDER, tag BY_CUST (customer_id); defaults 0 and .F.; relation
//   BY_CUST -> customers PK_CUST, which the data holds.
// - order_items (items.dbf, .fpt, .cdx): ITEM_ID (I), ORDER_ID (I),
//   PRODUCT_NA (C), REMARKS (M), long names item_id, order_id, product_name,
//   remarks; primary key PK_ITEM, tag BY_ORDER (order_id); relation BY_ORDER
//   -> orders PK_ORDER, which one item breaks (order 99).
#pragma once

#include <filesystem>
#include <string>

#include "support/container_builder.h"

namespace varkelo::test {

// The three tables' files into the folder, made when missing.
void WriteSampleTables(const std::filesystem::path& folder);
// The container describing them, for changes before it is written.
TContainerBuilder SampleContainer();
// Both into the folder; returns the .dbc's full name.
std::string WriteSampleDatabase(const std::filesystem::path& folder);

}  // namespace varkelo::test
