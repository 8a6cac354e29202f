// MariaDB and MySQL servers through MariaDB Connector/C.
#pragma once

#include <memory>

#include "sql/drivers/sql_driver.h"

namespace varkelo {

std::unique_ptr<TSqlDriver> OpenMariaDbDriver(const TSqlSettings& settings);

}  // namespace varkelo
