// Making and mending a table's indexes: a tag added to the production index
// (.mdx, created when missing and linked from the table's header; for a
// FoxPro table, or a dBase table that keeps a structural .cdx, a tag of the
// .cdx, see cdx_tag_making.h), a single-index file (.ndx) written, a tag
// dropped, every tag checked against the records or rebuilt from them. New tags are built by
// computing every record's key, sorting, and writing the pages bottom-up
// (TIndexTree::Build), never key by key. The key's type and length come from
// compiling the expression over the table: a text gives a character key of
// its length, a date an 8-byte date key, a number a numeric key.
#pragma once

#include <string>
#include <vector>

#include "dbf/file/index_check.h"
#include "dbf/file/tag_definition.h"

namespace varkelo {

inline constexpr char kTooManyTags[] = "The production index already holds 47 tags.";
inline constexpr char kNotDbaseTable[] = "Only dBase tables have .mdx and .ndx indexes.";
inline constexpr char kIndexNotChecked[] = "%s cannot be checked or rebuilt here.";

void CreateTag(const std::string& tablePath, const TTagDefinition& definition);
void CreateSingleIndex(const std::string& tablePath, const std::string& indexPath,
                       const TTagDefinition& definition);
void DropTag(const std::string& tablePath, const std::string& name);
// Every index of the table (its .mdx and the single-index files named)
// against its records; a file found damaged at open is a result too.
TIndexCheckResult CheckTableIndexes(const std::string& tablePath,
                                    const std::vector<std::string>& singleIndexes);
// Every tag of those indexes written anew from the records; pages a damaged
// tree still reaches are freed, the others left unused. A file found damaged
// at open is not rebuilt (its damage is the error).
void RebuildTableIndexes(const std::string& tablePath,
                         const std::vector<std::string>& singleIndexes);

}  // namespace varkelo
