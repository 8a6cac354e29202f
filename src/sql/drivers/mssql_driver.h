// Microsoft SQL Server through FreeTDS DB-Library.
#pragma once

#include <memory>

#include "sql/drivers/sql_driver.h"

namespace varkelo {

std::unique_ptr<TSqlDriver> OpenMsSqlDriver(const TSqlSettings& settings);

}  // namespace varkelo
