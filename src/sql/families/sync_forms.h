// A family's forms of a migration's sync: a family that has them can bring
// the tables of an earlier migration in line with their files in one
// transaction; one without cannot. Table and column names go in as they
// come: already quoted. Rows are identified by the key column (kKeyColumn).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace varkelo {

class TSyncForms {
 public:
  virtual ~TSyncForms() = default;

  // A foreign key the migration made declared deferrable (one made before
  // it declared them so), then every deferrable one deferred to the commit.
  virtual std::string DeferrableStatement(std::string_view table, std::string_view name) const = 0;
  virtual std::string_view DeferConstraintsStatement() const = 0;

  // An empty table of the table's columns, seen by this session only, for
  // the rows that replace those of the same key.
  virtual std::string StageStatement(std::string_view stage, std::string_view table) const = 0;
  virtual std::string DropStageStatement(std::string_view stage) const;
  virtual std::string EmptyStageStatement(std::string_view stage) const;
  // The rows of the table whose key the stage holds take the stage's values
  // of the columns given.
  virtual std::string UpdateFromStageStatement(std::string_view table, std::string_view stage,
                                               std::span<const std::string> columns) const = 0;
  // A table whose fields changed, dropped to be made again, with the
  // foreign keys that refer to it.
  virtual std::string DropTableStatement(std::string_view table) const = 0;
  // The rows of those keys deleted.
  virtual std::string DeleteKeysStatement(std::string_view table,
                                          std::span<const std::int64_t> keys) const;
};

}  // namespace varkelo
