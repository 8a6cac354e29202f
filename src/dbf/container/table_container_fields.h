// A Visual FoxPro table opened on its own finds its database container
// through the backlink in its header (a path relative to the table, with
// backslashes, such as "..\app.dbc") and takes its fields' long names from
// it, so that the keys of its indexes, written with those names, compile.
// The container is only read. The backlink is input like the rest of the
// header: an absolute path or one with a drive letter names no place here,
// and only a regular file is opened.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dbf/expr/table_field_access.h"

namespace varkelo {

class TDbfFile;

// The file a backlink names from the table's folder, each part matched in
// any letter case; none when there is no such regular file.
std::optional<std::string> FindBacklinkedFile(const std::filesystem::path& tableFolder,
                                              std::string_view backlink);

// The table file's fields by the long names of its container (a
// TLongNameFieldAccess over the file), for TDbfFile's SetOnContainerFields.
// Nullptr, with the problem said, when the container is not there, cannot
// be read, does not list the table or names a different count of fields.
std::unique_ptr<TTableFieldAccess> ContainerFieldsOf(const TDbfFile& file, std::string& problem);

}  // namespace varkelo
