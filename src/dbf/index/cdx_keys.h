// The keys of one FoxPro compact index tag (TCdxTagKeys): the tag's compiled
// key expression evaluated on a record and put in FoxPro's stored form, and
// its FOR clause deciding whether the record is in the tag. The forms, each
// sorting in byte order: character keys as the text padded with blanks
// (machine order); a lone integer field in four bytes, big-endian with the
// sign bit flipped; numbers and dates (the Julian day) as the eight bytes of
// the double, big-endian, with the sign bit flipped for a value not below
// zero and every bit flipped for one below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dbf/expr/dbf_parser.h"
#include "dbf/index/dbf_index_parser.h"
#include "dbf/index/tag_keys.h"

namespace varkelo {

enum TCdxKeyForm { cfCharacter, cfInteger, cfDouble };

std::string CdxIntegerKey(std::int32_t value);
std::string CdxDoubleKey(double value);

// The form the tag's compiled key takes at that key length; none for a key
// whose stored form is not known here (date-times, currency, logicals, or a
// character key whose length is not the text's, as under a collation other
// than machine order).
std::optional<TCdxKeyForm> CdxKeyFormOf(const TDbfIndexParser& key, const TTableFieldAccess& table,
                                        const std::string& expression, std::int32_t keyLength);

class TCdxTagKeys : public TTagKeys {
 public:
  // The parsers stay the index file's; `forClause` may be null.
  TCdxTagKeys(TDbfParser& key, TDbfParser* forClause, TCdxKeyForm form, std::int32_t keyLength)
      : FKey(key), FFor(forClause), FForm(form), FKeyLength(keyLength) {}

  bool Holds(std::span<const std::uint8_t> record) override;
  std::string Key(std::span<const std::uint8_t> record) override;
  std::string Text(std::span<const std::uint8_t> record) override;

 private:
  double Number(const char* value) const;

  TDbfParser& FKey;
  TDbfParser* FFor;
  TCdxKeyForm FForm;
  std::int32_t FKeyLength;
};

}  // namespace varkelo
