// Encoding values into field bytes, per type letter and table kind, and
// reading them back with the same letter's decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "dbf/fields/field_type_traits.h"
#include "support/dbf_builder.h"
#include "support/error_text.h"

namespace varkelo {
namespace {

using test::DbaseDouble;
using test::DbaseInteger;
using test::DbaseTimeStamp;
using test::DoubleLe;
using test::ErrorOf;
using test::FoxDateTime;
using test::Le64;

// A field as the encoders see it: type letter, table family, byte width and decimals (0 unless
// given).
struct TField {
  char Letter;
  TXBaseVersion Version;
  std::int32_t Width;
  std::int32_t Precision = 0;
};

// The field's bytes after encoding a value (nullptr: no value) over `before`
// (blanks when empty).
std::string Encode(const TField& field, TFieldType kind, const void* source,
                   std::string before = {}, bool nativeFormat = true) {
  // A non-empty `before` seeds the bytes, so a test can see what an encoder overwrites or clears.
  std::string bytes =
      before.empty() ? std::string(static_cast<std::size_t>(field.Width), ' ') : before;
  // The target carries the byte span, the version, the BDE timestamp mode, width, precision and
  // the field name AMOUNT, which refusal messages quote.
  const TFieldValueTarget target{{reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()},
                                 field.Version,
                                 dtBDETimeStamp,
                                 field.Width,
                                 field.Precision,
                                 "AMOUNT"};
  // The traits pointer is used without a check, so each letter used in these tests must have
  // traits.
  FindFieldTypeTraits(static_cast<std::uint8_t>(field.Letter))
      ->Encode(target, {kind, source, nativeFormat});
  return bytes;
}

template <typename T>
std::string EncodeValue(const TField& field, TFieldType kind, T value) {
  // The value is passed by address, so T must be the C++ type the kind's encoder reads: int16_t
  // for ftSmallint, int64_t for ftLargeint, int32_t for ftInteger.
  return Encode(field, kind, &value);
}

// Decodes bytes with the letter's decoder.
template <typename T>
bool Decode(const TField& field, TFieldType kind, const std::string& bytes, T& value) {
  // Decoding needs no precision or name, and the native form is requested. It returns false when
  // the bytes hold no value.
  const TFieldValueSource source{
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
      field.Version,
      dtBDETimeStamp,
      field.Width};
  return FindFieldTypeTraits(static_cast<std::uint8_t>(field.Letter))
      ->Decode(source, {kind, &value, true});
}

TEST(FieldEncode, IntegersByTableKind) {
  // The same 7 is laid out differently by family: dBase VII puts the high byte first with its top
  // bit set, while FoxPro tables put the low byte first.
  EXPECT_EQ(EncodeValue<std::int32_t>({'I', xBaseVII, 4}, ftInteger, 7),
            std::string("\x80\0\0\x07", 4));
  EXPECT_EQ(EncodeValue<std::int32_t>({'I', xFoxPro, 4}, ftInteger, 7),
            std::string("\x07\0\0\0", 4));
  EXPECT_EQ(EncodeValue<std::int32_t>({'I', xVisualFoxPro, 4}, ftInteger, -2),
            std::string("\xFE\xFF\xFF\xFF", 4));
  EXPECT_EQ(EncodeValue<std::int32_t>({'+', xBaseVII, 4}, ftAutoInc, -5), DbaseInteger(-5));
  // No value: zero bytes, which a dBase table reads as absent.
  const TField dbaseInteger{'I', xBaseIV, 4};
  const std::string none = Encode(dbaseInteger, ftInteger, nullptr);
  EXPECT_EQ(none, std::string(4, '\0'));
  std::int32_t value = 0;
  EXPECT_FALSE(Decode(dbaseInteger, ftInteger, none, value));
}

TEST(FieldEncode, TextNumbersRightAligned) {
  struct Case {
    TField Field;
    TFieldType Kind;
    double Value;
    std::string Expected;
  };
  // Numbers are rounded to the precision and right-aligned. 0.126 at 2 decimals gives 0.13, and
  // -0.001 rounds to zero and loses its sign.
  const Case cases[] = {
      {{'N', xBaseIII, 6, 2}, ftFloat, -1.5, " -1.50"},
      {{'N', xBaseIII, 6, 2}, ftFloat, 0.126, "  0.13"},
      {{'F', xBaseIV, 8, 3}, ftFloat, 2.0, "   2.000"},
      {{'N', xBaseIII, 5, 2}, ftFloat, -0.001, " 0.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EncodeValue(c.Field, c.Kind, c.Value), c.Expected) << c.Value;
}

TEST(FieldEncode, IntegerWriting) {
  struct Case {
    TField Field;
    TFieldType Kind;
    std::int64_t Value;
    std::string Expected;
  };
  const Case cases[] = {
      {{'N', xBaseIII, 5}, ftInteger, 42, "   42"},
      {{'N', xBaseIII, 5}, ftInteger, -42, "  -42"},
      {{'N', xBaseIII, 3}, ftSmallint, -42, "-42"},
      {{'N', xBaseIII, 12}, ftLargeint, -9876543210, " -9876543210"},
      {{'N', xBaseIII, 3}, ftInteger, 0, "  0"},
      // Block numbers of 10-byte memo references are padded with zeros.
      {{'M', xBaseIII, 10}, ftInteger, 42, "0000000042"},
      {{'M', xBaseIII, 10}, ftInteger, -42, "-000000042"},
  };
  for (const Case& c : cases) {
    std::string got;
    // Each kind is encoded from its own width of integer, because the encoder reads the value
    // through a pointer of that type.
    if (c.Kind == ftSmallint)
      got = EncodeValue(c.Field, c.Kind, static_cast<std::int16_t>(c.Value));
    else if (c.Kind == ftLargeint)
      got = EncodeValue(c.Field, c.Kind, c.Value);
    else
      got = EncodeValue(c.Field, c.Kind, static_cast<std::int32_t>(c.Value));
    EXPECT_EQ(got, c.Expected) << c.Value;
  }
}

TEST(FieldEncode, NumbersThatDoNotFitAreRefused) {
  // A refusal quotes the value formatted at the field's precision (1234.5 at 2 decimals as
  // 1234.50) together with the target's field name.
  EXPECT_EQ(ErrorOf([] {
              EncodeValue<std::int32_t>({'N', xBaseIII, 3}, ftInteger, 123456);
            }),
            "Value 123456 does not fit field AMOUNT.");
  EXPECT_EQ(ErrorOf([] {
              EncodeValue<std::int32_t>({'N', xBaseIII, 3}, ftInteger, -100);
            }),
            "Value -100 does not fit field AMOUNT.");
  EXPECT_EQ(ErrorOf([] {
              EncodeValue({'N', xBaseIII, 5, 2}, ftFloat, 1234.5);
            }),
            "Value 1234.50 does not fit field AMOUNT.");
  // Infinity is refused, and so is a currency of 1e16, which scaled by 10^4 is 1e20 and exceeds a
  // signed 64-bit integer. Only the presence of a message is checked.
  EXPECT_FALSE(ErrorOf([] {
                 EncodeValue({'N', xBaseIII, 4}, ftFloat, std::numeric_limits<double>::infinity());
               }).empty());
  EXPECT_FALSE(ErrorOf([] { EncodeValue({'Y', xVisualFoxPro, 8, 4}, ftCurrency, 1e16); }).empty());
  // A refused value leaves the field as it was.
  std::string bytes = "  12";
  const std::int32_t tooWide = 99999;
  // The assignment happens only if Encode returns. A refusal throws EDbfError and `bytes` keeps
  // its old text.
  try {
    bytes = Encode({'N', xBaseIII, 4}, ftInteger, &tooWide, bytes);
  } catch (const EDbfError&) {
  }
  EXPECT_EQ(bytes, "  12");
}

TEST(FieldEncode, DatesLogicalsAndText) {
  const TDateTime march5 = *TryEncodeDate(2024, 3, 5);
  const std::int32_t dayNumber = DateToDayNumber(march5);
  // In the native format a date arrives as its day number. With nativeFormat false, the TDateTime
  // itself is given and encodes to the same text.
  EXPECT_EQ(EncodeValue({'D', xBaseIII, 8}, ftDate, dayNumber), "20240305");
  EXPECT_EQ(Encode({'D', xBaseIII, 8}, ftDate, &march5, {}, false), "20240305");
  EXPECT_EQ(EncodeValue<std::int16_t>({'L', xBaseIII, 1}, ftBoolean, 1), "T");
  EXPECT_EQ(EncodeValue<std::int16_t>({'L', xBaseIII, 1}, ftBoolean, 0), "F");
  // No value leaves a logical blank and clears text and date fields to spaces, even over existing
  // bytes. Text longer than the width is cut.
  EXPECT_EQ(Encode({'L', xBaseIII, 1}, ftBoolean, nullptr), " ");
  EXPECT_EQ(Encode({'C', xBaseIII, 6}, ftString, "abc", "xxxxxx"), "abc   ");
  EXPECT_EQ(Encode({'C', xBaseIII, 4}, ftString, "abcdef"), "abcd");
  EXPECT_EQ(Encode({'C', xBaseIII, 4}, ftString, nullptr, "xxxx"), "    ");
  EXPECT_EQ(Encode({'D', xBaseIII, 8}, ftDate, nullptr, "20240305"), "        ");
}

TEST(FieldEncode, BinaryNumbersAndDatesReadBack) {
  EXPECT_EQ(EncodeValue({'O', xBaseVII, 8}, ftFloat, 1.5), DbaseDouble(1.5));
  EXPECT_EQ(EncodeValue({'O', xBaseVII, 8}, ftFloat, -1.5), DbaseDouble(-1.5));
  EXPECT_EQ(Encode({'O', xBaseVII, 8}, ftFloat, nullptr), std::string(8, '\0'));
  // FoxPro 'B' doubles are plain little-endian, unlike the dBase VII 'O' layout above.
  EXPECT_EQ(EncodeValue({'B', xVisualFoxPro, 8}, ftFloat, 2.5), DoubleLe(2.5));
  // 0.0 is a value written as zero bytes.
  EXPECT_EQ(EncodeValue({'B', xFoxPro, 8}, ftFloat, 0.0), std::string(8, '\0'));
  // A ftBCD 'Y' value is already the scaled integer and is stored as is. A ftCurrency double is
  // scaled by 10^4 and truncated, so -12.34567 becomes -123456.
  EXPECT_EQ(EncodeValue<std::int64_t>({'Y', xVisualFoxPro, 8}, ftBCD, 123456), Le64(123456));
  EXPECT_EQ(EncodeValue({'Y', xVisualFoxPro, 8}, ftCurrency, -12.34567),
            Le64(static_cast<std::uint64_t>(std::int64_t{-123456})));

  // The moment is 5 March 2024 at 12:30:15.250, built as a day fraction: 45015.25 seconds over
  // 86400.
  const TDateTime moment = *TryEncodeDate(2024, 3, 5) + (12 * 3600 + 30 * 60 + 15.25) / 86400.0;
  EXPECT_EQ(EncodeValue({'@', xBaseVII, 8}, ftDateTime, moment),
            DbaseTimeStamp(2024, 3, 5, 12, 30, 15, 250));
  EXPECT_EQ(EncodeValue({'T', xVisualFoxPro, 8}, ftDateTime, moment),
            FoxDateTime(2024, 3, 5, 12, 30, 15, 250));
  EXPECT_EQ(Encode({'T', xVisualFoxPro, 8}, ftDateTime, nullptr), std::string(8, '\0'));
  TDateTime back = 0;
  // Decoding the dBase VII stamp gives back the moment within 1e-9 of a day, so the milliseconds
  // survive the round trip.
  ASSERT_TRUE(Decode({'@', xBaseVII, 8}, ftDateTime,
                     EncodeValue({'@', xBaseVII, 8}, ftDateTime, moment), back));
  EXPECT_NEAR(back, moment, 1e-9);
}

TEST(FieldEncode, MemoReferences) {
  // Visual FoxPro memo references are 4-byte little-endian block numbers that clear to zero bytes.
  // 10-byte references, a dBase IV 'B' included, are zero-padded text that clears to spaces.
  EXPECT_EQ(EncodeValue<std::int32_t>({'M', xVisualFoxPro, 4}, ftInteger, 9),
            std::string("\x09\0\0\0", 4));
  EXPECT_EQ(Encode({'M', xVisualFoxPro, 4}, ftInteger, nullptr, "abcd"), std::string(4, '\0'));
  EXPECT_EQ(EncodeValue<std::int32_t>({'B', xBaseIV, 10}, ftInteger, 3), "0000000003");
  EXPECT_EQ(Encode({'M', xBaseIII, 10}, ftInteger, nullptr, "0000000003"), std::string(10, ' '));
}

TEST(FieldEncode, VariableLengthKeepsItsLengthInTheLastByte) {
  const TField varChar{'V', xVisualFoxPro, 6};
  // A 'V' value shorter than the width stores its length in the last byte (3 for abc). A value
  // that fills the width has no length byte, and no value leaves blanks with a zero last byte.
  EXPECT_EQ(Encode(varChar, ftString, "abc"), std::string("abc  \x03", 6));
  EXPECT_EQ(Encode(varChar, ftString, "abcdefgh"), "abcdef");
  EXPECT_EQ(Encode(varChar, ftString, nullptr), std::string("     \0", 6));
  // The ftVarBytes source is a 2-byte length (here 2) followed by the data. In the 4-byte 'Q'
  // field the data comes first, a blank pads it, and the length goes into the last byte.
  std::string varBytes(2 + 4, '\0');
  const std::uint16_t length = 2;
  std::memcpy(varBytes.data(), &length, 2);
  varBytes[2] = '\x01';
  varBytes[3] = '\x02';
  EXPECT_EQ(Encode({'Q', xVisualFoxPro, 4}, ftVarBytes, varBytes.data()),
            std::string("\x01\x02 \x02", 4));
}

}  // namespace
}  // namespace varkelo
