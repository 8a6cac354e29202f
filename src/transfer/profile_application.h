// Makes the current profile of the connection list the connection's settings:
// what the wizard does after every move in the list and before a connection
// test. The open connection is closed first, so the next statement connects
// with the new settings.
#pragma once

#include "data/dataset.h"
#include "sql/sql_connection.h"

namespace varkelo {

// Columns by name: host, user, pass, database, port (a whole number), dbtype.
// A missing column raises the framework's field-not-found error, a port that
// is not a whole number the conversion error; settings taken before the
// failure stay taken.
void ApplyProfile(const TDataSet& profiles, TSqlConnection& connection);

}  // namespace varkelo
