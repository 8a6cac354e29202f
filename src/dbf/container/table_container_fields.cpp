// Reading a table's own container for its long field names.
#include "dbf/container/table_container_fields.h"

#include <algorithm>
#include <system_error>

#include "base/exceptions.h"
#include "base/file_lookup.h"
#include "dbf/container/container_name_map.h"
#include "dbf/container/database_container.h"
#include "dbf/container/long_name_field_access.h"
#include "dbf/file/dbf_file.h"

namespace varkelo {
namespace {

// Stored as the problem when no container file is found, or when the container has no table whose
// file is this one.
constexpr char kNoSuchFile[] = "no such file.";
constexpr char kTableNotListed[] = "it does not list this table.";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

const TContainerTable* TableOfFile(const TDatabaseContainer& container,
                                   const std::string& fileName) {
  // Matched by std::filesystem::equivalent, so the same file reached by another spelling or letter
  // case still matches; tables without a file, or a comparison that fails, count as no match.
  const auto it = std::find_if(
      container.Tables.begin(), container.Tables.end(), [&fileName](const TContainerTable& t) {
        std::error_code error;
        return !t.File.empty() && std::filesystem::equivalent(t.File, fileName, error);
      });
  return it == container.Tables.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> FindBacklinkedFile(const std::filesystem::path& tableFolder,
                                              std::string_view backlink) {
  // Empty, absolute and drive-letter backlinks are refused before the disk is touched.
  if (backlink.empty() || IsSeparator(backlink.front()) ||
      backlink.find(':') != std::string_view::npos)
    return std::nullopt;
  std::filesystem::path found = tableFolder.empty() ? "." : tableFolder;
  std::string part;
  // Runs to i == size so the last part is closed like one ended by a separator.
  for (std::size_t i = 0; i <= backlink.size(); ++i) {
    if (i < backlink.size() && !IsSeparator(backlink[i])) {
      part.push_back(backlink[i]);
      continue;
    }
    if (part == "..") {
      // Unlike member paths, ".." is kept as is: from a table in data, "..\app.dbc" looks for
      // app.dbc in data's parent.
      found /= part;
    } else if (!part.empty() && part != ".") {
      const std::optional<std::string> match = FindFileIgnoringCase((found / part).string());
      if (!match) return std::nullopt;
      found = *match;
    }
    part.clear();
  }
  std::error_code error;
  // The error_code overload reports false instead of raising when the path cannot be checked.
  if (!std::filesystem::is_regular_file(found, error)) return std::nullopt;
  return found.string();
}

std::unique_ptr<TTableFieldAccess> ContainerFieldsOf(const TDbfFile& file, std::string& problem) {
  const std::optional<std::string> containerFile =
      FindBacklinkedFile(std::filesystem::path(file.FileName()).parent_path(), file.Backlink());
  if (!containerFile) {
    problem = kNoSuchFile;
    return nullptr;
  }
  TDatabaseContainer container;
  try {
    // A container that cannot be read becomes a problem string rather than an exception.
    container = ReadDatabaseContainer(*containerFile);
  } catch (const Exception& e) {
    problem = e.what();
    return nullptr;
  }
  const TContainerTable* table = TableOfFile(container, file.FileName());
  if (table == nullptr) {
    problem = kTableNotListed;
    return nullptr;
  }
  std::vector<std::string> descriptors = DescriptorFieldNames(file.FieldDefs());
  // The counts must agree before the map pairs names one to one.
  if (std::optional<std::string> mismatch =
          table->FieldCountProblem(static_cast<int>(descriptors.size()))) {
    problem = std::move(*mismatch);
    return nullptr;
  }
  // The view holds the file by reference, so the file must outlive it.
  return std::make_unique<TLongNameFieldAccess>(file,
                                                TContainerNameMap(*table, std::move(descriptors)));
}

}  // namespace varkelo
