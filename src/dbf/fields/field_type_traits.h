// One row per native field type letter: in which table families it is
// accepted, the field kind it maps to, how its size and precision are
// normalised, whether it needs the memo file, the decoder that turns its
// bytes into a value, the encoder that turns a value into bytes, its form in
// a blank record and the reader that takes a value straight from its stored
// text. Field definitions and record decoding consult this table
// and nothing else, so a type lives in one row.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/ascii_case.h"
#include "data/kinds/field_type.h"
#include "data/kinds/stored_value.h"
#include "dbf/core/xbase_version.h"

namespace varkelo {

// How '@' timestamps are read: as milliseconds since year 1 (the default) or
// as a date-time value itself.
enum TDateTimeHandling { dtDateTime, dtBDETimeStamp };

// What decides a letter's field kind.
struct TKindQuery {
  TXBaseVersion Version = xUnknown;
  std::int32_t Size = 0;
  std::int32_t Precision = 0;
  std::int32_t AutoIncStep = 0;
  bool CurrencyAsBCD = true;
  // Visual FoxPro's binary flag (NOCPTRANS): the contents are bytes.
  bool Binary = false;
};

// A field's bytes in a record and what its definition says about them.
struct TFieldValueSource {
  // The bytes decoding reads, starting at the field's offset.
  std::span<const std::uint8_t> Bytes;
  TXBaseVersion Version = xUnknown;
  TDateTimeHandling DateTimeHandling = dtBDETimeStamp;
  // The field's reported size: the most characters a string destination takes.
  std::int32_t Size = 0;
  bool NullBitSet = false;
  bool LengthBitSet = false;
};

// The kind the caller wants the value as and where it goes. Destinations hold
// Size + 1 bytes for ftString, Size for ftBytes, Size + 2 for ftVarBytes and
// the value's width for the other kinds (8 for dates unless native ftDate).
struct TFieldValueRequest {
  TFieldType Kind = ftUnknown;
  void* Dest = nullptr;
  bool NativeFormat = true;
};

// True when the field has a value; writes it to the destination when one is given.
using TFieldDecoder = bool (*)(const TFieldValueSource& source, const TFieldValueRequest& request);

// Reads a value from its stored text without the decoder, the fast way of a
// reader of many records (data/kinds/stored_value.h): `bytes` are the
// field's read width, `size` and `precision` its reported ones. False when
// only the decoder may read them.
using TStoredReader = bool (*)(std::string_view bytes, std::int32_t size, std::int32_t precision,
                               TStoredValue& value);

// Numbers kept as decimal text: the digits of a binary float (F), or exact
// digits that are the value itself (N).
enum TDecimalText : std::uint8_t { dxNone, dxFloat, dxExact };

// The field's bytes in the record image being written and what its
// definition says about them.
struct TFieldValueTarget {
  std::span<std::uint8_t> Bytes;
  TXBaseVersion Version = xUnknown;
  TDateTimeHandling DateTimeHandling = dtBDETimeStamp;
  // The field's reported size and decimal count.
  std::int32_t Size = 0;
  std::int32_t Precision = 0;
  // Named in the message of a refused value.
  std::string_view FieldName;
};

// The value: the kind of the field object, the source in that kind's layout
// (nullptr: no value) and whether a date comes as a day number.
struct TFieldValueInput {
  TFieldType Kind = ftUnknown;
  const void* Source = nullptr;
  bool NativeFormat = true;
};

// What the record's null-flag field must learn besides the field's bytes:
// the variable-length fields say whether their length byte is in use.
struct TEncodeResult {
  bool HasLengthBit = false;
  bool LengthBit = false;
};

// Stores a value, or the form of "no value"; raises EDbfError for a value the
// field cannot hold.
using TFieldEncoder = TEncodeResult (*)(const TFieldValueTarget& target,
                                        const TFieldValueInput& input);

struct TFieldTypeTraits {
  std::uint8_t Letter;
  bool (*Accepted)(TXBaseVersion version);
  TFieldType (*Kind)(const TKindQuery& query);
  void (*Normalise)(TXBaseVersion version, std::int32_t& size, std::int32_t& precision);
  bool (*IsBlob)(TXBaseVersion version);
  TFieldDecoder Decode;
  TFieldEncoder Encode;
  // Whether the field is zero bytes rather than blanks in a new blank record.
  bool (*ZeroWhenBlank)(TXBaseVersion version, std::int32_t size);
  // Decoding reads the whole stored width when it is wider than the size
  // (numbers right-aligned in an over-wide field).
  bool ReadsStoredWidth = false;
  TStoredReader ReadStored = nullptr;
  TDecimalText Decimal = dxNone;
};

// The row of an upper-case letter (or 0x91); nullptr for letters no table knows.
const TFieldTypeTraits* FindFieldTypeTraits(std::uint8_t letter);

// Letters a..z become A..Z; no other byte changes.
constexpr std::uint8_t NormaliseFieldLetter(std::uint8_t letter) {
  return static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(letter)));
}

}  // namespace varkelo
