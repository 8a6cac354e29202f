// Text typed into a grid cell, made into what the field stores: a DBF table's
// text converted into its code page (refusing characters the code page lacks),
// and refused when it is longer than the field, which would otherwise be cut
// off without a word. Numbers and dates stay in their text form; the field
// parses them.
#pragma once

#include <QString>
#include <string>

#include "data/field.h"

namespace varkelo {

// Raises EConvertError when the field cannot hold the text.
std::string CellTextForField(const TField& field, const QString& typed);

}  // namespace varkelo
