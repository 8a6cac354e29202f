// SQLite through its library: the database is a file, which a connect
// creates when it is missing.
#pragma once

#include <memory>

#include "sql/drivers/sql_driver.h"

namespace varkelo {

std::unique_ptr<TSqlDriver> OpenSqliteDriver(const TSqlSettings& settings);

}  // namespace varkelo
