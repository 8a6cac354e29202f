// The statement object bound to the connection: its text is a line list, and
// ExecSQL runs that text as one statement, connecting first when the
// connection is closed.
#pragma once

#include "sql/core/sql_lines.h"
#include "sql/sql_connection.h"

namespace varkelo {

class TSqlQuery {
 public:
  explicit TSqlQuery(TSqlConnection& connection) : FConnection(&connection) {}

  TSqlLines& SQL() { return FSQL; }
  const TSqlLines& SQL() const { return FSQL; }
  TSqlConnection& Connection() const { return *FConnection; }

  // Statements that return no rows leave nothing open, so closing does nothing.
  void Close() {}
  void ExecSQL() { FConnection->Execute(FSQL.Text()); }

 private:
  TSqlConnection* FConnection;
  TSqlLines FSQL;
};

}  // namespace varkelo
