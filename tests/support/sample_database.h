// A small application's database built byte by byte for the migration's
// tests: a Visual FoxPro database container (app.dbc with its .dct) of three
// dBase tables with production indexes, one with a memo file.
//
// - customers (customers.dbf, .dbt, .mdx): CUST_ID, CUST_NAME, NOTES (memo),
//   JOINED, long names customer_id, customer_name, customer_notes, joined_on;
//   primary key tag PK_CUST (CUST_ID), candidate NAME_KEY (CUST_NAME), tag
//   BY_NAME (UPPER(CUST_NAME)); defaults "anonymous" for customer_name and
//   DATE() - 1 for joined_on, which maps onto nothing.
// - orders (orders.dbf, .mdx): ORDER_ID, CUST_ID, AMOUNT, SHIPPED, long
//   names order_id, customer_id, amount, shipped; primary key PK_ORDER, tag
//   BY_CUST; defaults 0 and .F.; relation BY_CUST -> customers PK_CUST,
//   which the data holds.
// - order_items (items.dbf, .mdx): ITEM_ID, ORDER_ID, PRODUCT, long names
//   item_id, order_id, product_name; primary key PK_ITEM, tag BY_ORDER;
//   relation BY_ORDER -> orders PK_ORDER, which one item breaks (order 99).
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
