// The framework's fixed message texts, shared by every dataset built on it, and
// the small formatter that fills their placeholders.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace varkelo {

// Raised on behalf of a dataset, so they read "<name> : <message>".
inline constexpr std::string_view kSDatasetReadOnly = "Dataset is read-only.";
inline constexpr std::string_view kSDataSetEmpty = "The dataset is empty";
inline constexpr std::string_view kSNotEditing = "Dataset not in edit or insert mode";
inline constexpr std::string_view kSNotInEditState =
    "Operation not allowed, dataset \"%s\" is not in an edit or insert state.";
inline constexpr std::string_view kSFieldNotFound = "Field not found : \"%s\"";
inline constexpr std::string_view kSDatasetClosed = "Dataset is not open";

// Stand-alone messages.
inline constexpr std::string_view kSActiveDataset =
    "Operation cannot be performed on an active dataset";
inline constexpr std::string_view kSFieldReadOnly = "Field %s cannot be modified, it is read-only.";
inline constexpr std::string_view kSNoRecords = "No Records";
inline constexpr std::string_view kSBookmarkNotFound = "Bookmark not found";
inline constexpr std::string_view kSFieldNeedsName = "Field needs a name";
inline constexpr std::string_view kSFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr std::string_view kSFieldRangeError =
    "%d is not a valid value for field '%s'. The allowed range is %d to %d";

// Conversion errors (EConvertError).
inline constexpr std::string_view kSInvalidInteger = "\"%s\" is an invalid integer";
inline constexpr std::string_view kSInvalidFloat = "\"%s\" is an invalid floating point number";
inline constexpr std::string_view kSInvalidDate = "\"%s\" is not a valid date";
inline constexpr std::string_view kSInvalidDateTime = "\"%s\" is not a valid date and time";
inline constexpr std::string_view kSInvalidBoolean =
    "\"%s\" is not a valid boolean value for field '%s'";

// Replaces each "%s" or "%d" in turn with the next argument; "%%" stands for "%".
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace varkelo
