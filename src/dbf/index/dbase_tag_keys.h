// The keys of one dBase tag (TDbaseTagKeys): the tag's compiled key
// expression evaluated on a record and put in the tag's stored form
// (character, 12-byte decimal or 8-byte double, see dbase_keys.h), and its
// FOR clause, when it has one, deciding whether the record is in the tag.
#pragma once

#include <memory>

#include "dbf/expr/dbf_parser.h"
#include "dbf/index/dbase_keys.h"
#include "dbf/index/tag_keys.h"

namespace varkelo {

class TDbaseTagKeys : public TTagKeys {
 public:
  // The parsers stay the index file's; `forClause` may be null.
  TDbaseTagKeys(TDbfParser& key, TDbfParser* forClause, TDbaseKeyForm form, std::int32_t keyLength)
      : FKey(key), FFor(forClause), FForm(form), FKeyLength(keyLength) {}

  bool Holds(std::span<const std::uint8_t> record) override;
  std::string Key(std::span<const std::uint8_t> record) override;
  std::string Text(std::span<const std::uint8_t> record) override;

 private:
  double Number(const char* value) const;

  TDbfParser& FKey;
  TDbfParser* FFor;
  TDbaseKeyForm FForm;
  std::int32_t FKeyLength;
};

}  // namespace varkelo
