// The PostgreSQL family through libpq.
#pragma once

#include <memory>

#include "sql/drivers/sql_driver.h"

namespace varkelo {

std::unique_ptr<TSqlDriver> OpenPgDriver(const TSqlSettings& settings);

}  // namespace varkelo
