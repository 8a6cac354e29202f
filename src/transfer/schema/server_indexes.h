// Server indexes for the source table's index tags: a tag whose key
// expression maps onto destination columns (a field, fields joined with "+",
// UPPER(field), DTOS(field), STR(field, ...), BINTOC(field)) becomes a CREATE
// INDEX statement on those columns, UNIQUE for a unique tag, partial when its
// FOR clause maps onto them too (index_filter.h) and the server family has
// partial indexes; any other tag is skipped with its expression. Index names
// are the table name and the tag name joined by "_", with every character
// other than a letter, digit or "_" made "_", so a name read from an index
// file cannot change what the statement does.
//
// Keys and FOR clauses name fields by their own names or, in the tables of a
// database container, by the long names the columns take (`columnNames`, one
// per field definition in order; empty: the fields' own names).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"
#include "sql/families/server_family.h"
#include "sql/sql_connection.h"
#include "transfer/messages/message.h"

namespace varkelo {

struct TServerIndex {
  std::string Tag;
  std::string Name;
  // The key list between the statements' parentheses, and the clause that
  // follows them for a partial index (empty: every row).
  std::string Keys;
  std::string Filter;
  // CREATE INDEX ...; and, for a unique tag, CREATE UNIQUE INDEX ... (else empty).
  std::string Statement;
  std::string UniqueStatement;
};

struct TSkippedTag {
  std::string Tag;
  // The key, and " FOR " and the FOR clause when the tag has one; control
  // characters made blanks, so that it prints on one line.
  std::string Expression;
};

struct TServerIndexPlan {
  std::vector<TServerIndex> Indexes;
  std::vector<TSkippedTag> Skipped;
};

// One term of a key joined by "+", mapped onto its column.
struct TKeyTerm {
  // Quoted as the script quotes it.
  std::string Column;
  // UPPER(field): the key orders by the column's upper-case text.
  bool UpperCase = false;
};

// The terms of a key expression (a field, or UPPER, DTOS, STR or BINTOC of a
// field, joined by "+"); none when a term maps onto no column.
std::optional<std::vector<TKeyTerm>> MapKeyExpression(
    const TServerFamily& family, std::string_view key, const TDbfTable& source,
    const std::vector<std::string>& columnNames = {});

// For the open source table's production index tags, in tag order, with the
// destination's columns typed as given.
TServerIndexPlan PlanServerIndexes(const TServerFamily& family, std::string_view table,
                                   const TDbfTable& source, TColumnTyping typing = ctPlain,
                                   const std::vector<std::string>& columnNames = {});

// Gives the index its UNIQUE statement: for a tag that another source (a
// database container) makes a key.
void MakeUniqueIndex(const TServerFamily& family, TServerIndex& index, std::string_view table);

// Runs the plan's statements, each committed by itself. A unique index the
// data does not allow (duplicate keys) is created as a plain index instead;
// the returned warnings say which, with the server's message. Any other
// failure raises.
std::vector<TMessage> CreateServerIndexes(TSqlConnection& connection, const TServerIndexPlan& plan);

}  // namespace varkelo
