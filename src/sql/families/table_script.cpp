// The destination script's lines.
#include "sql/families/table_script.h"

namespace varkelo {

std::vector<std::string> CreateTableScript(const TServerFamily& family, std::string_view table,
                                           const std::vector<std::string>& columns,
                                           TPrimaryKeyTiming timing) {
  const TTableFrame& frame = family.TableFrame();
  const std::string key = std::string(kKeyColumn);
  std::vector<std::string> lines = {std::string(frame.Heading),
                                    "CREATE TABLE " + std::string(table) + " ("};
  // When the key is added after the load and the frame has a separate key type for that case, that
  // type replaces KeyType.
  const bool bare = timing == pkAfterLoad && !frame.KeyTypeWithoutKey.empty();
  std::string keyColumn = key + " " + std::string(bare ? frame.KeyTypeWithoutKey : frame.KeyType);
  // The primary key clause follows the key column only when the key is made with the table and the
  // frame gives it no line of its own.
  if (timing == pkWithTable && !frame.PrimaryKeyOwnLine)
    keyColumn += " " + std::string(frame.PrimaryKey);
  lines.push_back(std::move(keyColumn));
  lines.insert(lines.end(), columns.begin(), columns.end());
  if (timing == pkWithTable && frame.PrimaryKeyOwnLine)
    lines.push_back(std::string(frame.PrimaryKey) + " (" + key + ")");
  // A comma after every line of the list but its last.
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) lines[i] += ",";
  // This line is pushed only after the commas are added, so the last list line gets none; the
  // comma loop starts at 2 to skip the heading and the CREATE line. SQLite's frame yields "--
  // SQLITE", "CREATE TABLE t (", "<key> integer primary key,", "a text", ")".
  lines.push_back(frame.TableOptions.empty() ? ")" : ") " + std::string(frame.TableOptions));
  return lines;
}

}  // namespace varkelo
