/*
 * Checks GetFieldDataFromDef, which decodes one field of a record image into a destination of the
 * requested kind and returns whether the field holds a value. TRecord lays the field definitions
 * of one table family back to back in a byte string and keeps a decode context, which names the
 * null-flags field once AddNullFlags adds it. Present passes no destination and asks only whether
 * a value exists, while Value and Text pass a destination of matching width. The tests cover text,
 * numbers stored as text, dates, logicals, binary numbers, currency, date-times, memo references,
 * null and length bits, record bounds, and kinds that do not fit the field.
 */
#include "dbf/fields/field_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "support/dbf_builder.h"

namespace varkelo {
namespace {

using test::Be32;
using test::DbaseTimeStamp;
using test::FoxDateTime;
using test::Le32;
using test::Le64;

// One table family's fields laid out in one record image.
class TRecord {
 public:
  // The family set here decides how binary fields are read: the same four zero bytes of an 'I'
  // field give no value under xBaseVII and 0 under xVisualFoxPro.
  explicit TRecord(TXBaseVersion version) { FDefs.SetDbfVersion(version); }

  // Adds a field holding exactly `bytes`; returns its index.
  int Add(std::uint8_t letter, const std::string& bytes, int decimals = 0, int nullBit = -1,
          int lengthBit = -1) {
    TDbfFieldDef& def = FDefs.AddFieldDef();
    def.SetSize(static_cast<int>(bytes.size()));
    def.SetPrecision(decimals);
    def.SetNativeFieldType(letter);
    def.SetStoredLength(static_cast<int>(bytes.size()));
    // Each field starts where the image ends, so fields lie back to back from offset 1, after the
    // blank the image starts with.
    def.SetOffset(static_cast<int>(FImage.size()));
    // A caller that names no null or length bit passes -1 here.
    def.SetNullPosition(nullBit);
    def.SetVarLengthPosition(lengthBit);
    FImage += bytes;
    return def.Index();
  }
  // The null-flags field is an ordinary field of type '0'. The context keeps a pointer to its
  // definition, so calls that pass Context() see the null and length bits of the other fields.
  int AddNullFlags(const std::string& bytes) {
    const int index = Add('0', bytes);
    FContext.NullField = &FDefs[index];
    return index;
  }

  const TDbfFieldDef& Def(int index) const { return FDefs[index]; }
  std::span<const std::uint8_t> Image() const {
    return {reinterpret_cast<const std::uint8_t*>(FImage.data()), FImage.size()};
  }
  TRecordDecodeContext& Context() { return FContext; }

  bool Present(int index, TFieldType kind) const {
    return GetFieldDataFromDef(FDefs[index], kind, Image(), nullptr, true, FContext);
  }
  // The destination starts value-initialised and is returned only when the call reports a value.
  // For a date, native picks the form: a 32-bit day number when true, a TDateTime double when
  // false.
  template <typename T>
  std::optional<T> Value(int index, TFieldType kind, bool native = true) const {
    T value{};
    if (!GetFieldDataFromDef(FDefs[index], kind, Image(), &value, native, FContext))
      return std::nullopt;
    return value;
  }
  std::optional<std::string> Text(int index) const {
    // One byte more than the field for the terminator, filled with '#' so that any byte the
    // decoder leaves unwritten before its terminator shows in the result.
    std::vector<char> buffer(static_cast<std::size_t>(FDefs[index].Size()) + 1, '#');
    const bool present =
        GetFieldDataFromDef(FDefs[index], ftString, Image(), buffer.data(), true, FContext);
    if (!present) return std::nullopt;
    return std::string(buffer.data());
  }

 private:
  TDbfFieldDefs FDefs;
  std::string FImage = " ";
  TRecordDecodeContext FContext;
};

// Dereferences the result without checking it, so it is only called with valid calendar dates.
TDateTime Date(int y, int m, int d) {
  return *TryEncodeDate(y, m, d);
}

// Trailing blanks, and everything from a zero byte on, are dropped, while leading blanks and a tab
// stay. A field of blanks only has no value.
TEST(FieldDecode, TextDropsTrailingBlanksAndStopsAtZero) {
  struct Case {
    std::string stored;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"ABC       ", "ABC"},  {"          ", std::nullopt},
      {"  AB      ", "  AB"}, {std::string("AB\0CD     ", 10), "AB"},
      {"\tX        ", "\tX"},
  };
  for (const Case& c : cases) {
    TRecord record(xBaseIII);
    const int field = record.Add('C', c.stored);
    EXPECT_EQ(record.Text(field), c.text) << c.stored;
    EXPECT_EQ(record.Present(field, ftString), c.text.has_value());
    char out[11] = {'#'};
    // Even when the field has no value, an empty zero-terminated text is written with the default
    // context: the '#' in out is replaced, so the all-blank case compares equal to "".
    GetFieldDataFromDef(record.Def(field), ftString, record.Image(), out, true, {});
    EXPECT_STREQ(out, c.text.value_or("").c_str());
  }
}

TEST(FieldDecode, NumbersFromText) {
  struct Case {
    std::string stored;
    int decimals;
    TFieldType kind;
    std::optional<double> value;
  };
  // '    12.5' read as an integer with one decimal gives 0, and a value above the 64-bit range
  // also gives 0 rather than no value. Zero bytes count as padding only around the number; a zero
  // between the digits, or a field of zeros only, leaves no value.
  const Case cases[] = {
      {"   12.50", 2, ftFloat, 12.5},
      {"      -7", 0, ftInteger, -7},
      {"    12.5", 1, ftInteger, 0},
      {"     abc", 0, ftInteger, std::nullopt},  // no number: no value
      {"********", 2, ftFloat, std::nullopt},    // the fill of an overflowing value
      {"        ", 0, ftInteger, std::nullopt},
      {"   12.50", 2, ftCurrency, 12.5},
      {"    1234", 0, ftSmallint, 1234},
      {"99999999999999999999", 0, ftLargeint, 0},  // above the 64-bit range
      {"-9223372036854775808", 0, ftLargeint, -9223372036854775808.0},
      {std::string(23, ' ') + "42", 0, ftLargeint, 42},  // wider than 20: digits not cut
      {std::string(20, ' ') + "-1.25", 2, ftFloat, -1.25},
      // Zero bytes around the digits are padding like blanks; among them, no number.
      {"1234.   " + std::string(4, '\0'), 0, ftFloat, 1234},
      {"   1234" + std::string(4, '\0'), 0, ftLargeint, 1234},
      {std::string("\0\0  12.50", 10), 2, ftFloat, 12.5},
      {std::string(" \0 -7 \0", 7), 0, ftInteger, -7},
      {std::string("12\0"
                   "34",
                   5),
       0, ftInteger, std::nullopt},
      {std::string(8, '\0'), 0, ftInteger, std::nullopt},
  };
  for (const Case& c : cases) {
    TRecord record(xBaseIV);
    const int field = record.Add('N', c.stored, c.decimals);
    SCOPED_TRACE(c.stored);
    std::optional<double> got;
    // Each integer kind gets a destination of its own width, since the decoder writes that many
    // bytes. The 64-bit result is compared as a double, which holds -2^63 exactly.
    switch (c.kind) {
      case ftSmallint:
        if (auto v = record.Value<std::int16_t>(field, c.kind)) got = *v;
        break;
      case ftInteger:
        if (auto v = record.Value<std::int32_t>(field, c.kind)) got = *v;
        break;
      case ftLargeint:
        if (auto v = record.Value<std::int64_t>(field, c.kind)) got = static_cast<double>(*v);
        break;
      default:
        got = record.Value<double>(field, c.kind);
    }
    EXPECT_EQ(got, c.value);
  }
}

TEST(FieldDecode, DatesAreCalendarDaysOrNothing) {
  struct Case {
    std::string stored;
    std::optional<TDateTime> date;
  };
  // February 29 exists in 2024 but not in 2023, and month 13 or an all-zero field gives no date.
  const Case cases[] =
      {
          {"20240229", Date(2024, 2, 29)}, {"20230229", std::nullopt},
          {"20231301", std::nullopt},      {"00000000", std::nullopt},
          {"2024  15", Date(2024, 1, 15)},  // a blank month counts as 1
          {"  202403", Date(2024, 3, 1)},   // parsed from the first non-blank; missing day is 1
          {"        ", std::nullopt},      {"ABCDEFGH", std::nullopt},  // letters are no date
      };
  for (const Case& c : cases) {
    TRecord record(xBaseIII);
    const int field = record.Add('D', c.stored);
    SCOPED_TRACE(c.stored);
    // With native false the date comes back as a TDateTime. With native true below, it comes back
    // as the day number DateToDayNumber gives for the same date.
    EXPECT_EQ(record.Value<double>(field, ftDate, false), c.date);
    EXPECT_EQ(record.Present(field, ftDate), c.date.has_value());
    const auto dayNumber = record.Value<std::int32_t>(field, ftDate, true);
    if (c.date) {
      EXPECT_EQ(dayNumber, DateToDayNumber(*c.date));
    }
  }
}

TEST(FieldDecode, Logicals) {
  struct Case {
    std::string stored;
    std::optional<std::int16_t> value;
  };
  // Any byte that is none of these is no logical: no value (the readers of
  // many records count them).
  const Case cases[] = {{"T", 1},
                        {"t", 1},
                        {"Y", 1},
                        {"y", 1},
                        {"1", 1},
                        {"F", 0},
                        {"f", 0},
                        {"N", 0},
                        {"n", 0},
                        {"0", 0},
                        {"?", std::nullopt},
                        {" ", std::nullopt},
                        {"X", std::nullopt},
                        {"2", std::nullopt},
                        {std::string(1, '\0'), std::nullopt}};
  for (const Case& c : cases) {
    TRecord record(xBaseIII);
    const int field = record.Add('L', c.stored);
    // Upper and lower case read alike, while a blank, a zero byte or any digit other than 0 and 1
    // gives no value.
    EXPECT_EQ(record.Value<std::int16_t>(field, ftBoolean), c.value) << c.stored;
  }
}

TEST(FieldDecode, BinaryIntegersByFamily) {
  struct Case {
    TXBaseVersion version;
    std::string stored;
    std::optional<std::int32_t> value;
  };
  // The xBaseVII form reads four zero bytes as no value, while xVisualFoxPro reads them as 0. The
  // FoxPro cases store the plain little-endian 32-bit value, so 0xFFFFFFFE is -2.
  const Case cases[] = {
      {xBaseVII, std::string("\x80\x00\x00\x01", 4), 1},
      {xBaseVII, "\x7F\xFF\xFF\xFF", -1},
      {xBaseVII, std::string(4, '\0'), std::nullopt},
      {xBaseVII, test::DbaseInteger(-123456), -123456},
      {xVisualFoxPro, Le32(1), 1},
      {xVisualFoxPro, std::string(4, '\0'), 0},
      {xFoxPro, Le32(0xFFFFFFFE), -2},
  };
  for (const Case& c : cases) {
    TRecord record(c.version);
    const int field = record.Add('I', c.stored);
    EXPECT_EQ(record.Value<std::int32_t>(field, ftInteger), c.value);
    EXPECT_EQ(record.Present(field, ftInteger), c.value.has_value());
  }
}

TEST(FieldDecode, BinaryDoublesAndCurrency) {
  TRecord record(xBaseVII);
  const int one = record.Add('O', std::string("\xBF\xF0\0\0\0\0\0\0", 8));
  const int minusOne = record.Add('O', "\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF");
  const int zero = record.Add('O', std::string(8, '\0'));
  const int folded = record.Add('O', test::DbaseDouble(-2.5e-3));
  EXPECT_EQ(record.Value<double>(one, ftFloat), 1.0);
  EXPECT_EQ(record.Value<double>(minusOne, ftFloat), -1.0);
  // Eight zero bytes give no value for an 'O' field of xBaseVII, while the 'B' field of
  // xVisualFoxPro below reads them as 0.0.
  EXPECT_EQ(record.Value<double>(zero, ftFloat), std::nullopt);
  EXPECT_EQ(record.Value<double>(folded, ftFloat), -2.5e-3);

  TRecord fox(xVisualFoxPro);
  const int dbl = fox.Add('B', test::DoubleLe(3.25));
  const int noDbl = fox.Add('B', std::string(8, '\0'));
  // Currency is stored as a 64-bit integer and read as a double divided by 10,000: -10,000 gives
  // -1.0 and 50,000,000,000,000 gives 5,000,000,000. Asked for as ftBCD, the same field gives the
  // stored integer unchanged.
  const int negative = fox.Add('Y', Le64(static_cast<std::uint64_t>(-10000)));
  const int large = fox.Add('Y', Le64(50'000'000'000'000ULL));
  const int zeroAmount = fox.Add('Y', Le64(0));
  EXPECT_EQ(fox.Value<double>(dbl, ftFloat), 3.25);
  EXPECT_EQ(fox.Value<double>(noDbl, ftFloat), 0.0);  // zero bytes are 0.0
  EXPECT_EQ(fox.Value<double>(negative, ftCurrency), -1.0);
  EXPECT_EQ(fox.Value<std::int64_t>(negative, ftBCD), -10000);
  EXPECT_EQ(fox.Value<double>(large, ftCurrency), 5'000'000'000.0);
  EXPECT_EQ(fox.Value<std::int64_t>(zeroAmount, ftBCD), 0);  // currency is always present
}

TEST(FieldDecode, DateTimesWithinYearsOneTo9999) {
  struct Case {
    TXBaseVersion version;
    std::uint8_t letter;
    std::string stored;
    std::optional<TDateTime> value;
  };
  const TDateTime noon1900 = Date(1900, 1, 1) + 0.5;
  const TDateTime withMs =
      Date(2024, 3, 5) + (((13 * 60 + 14) * 60 + 15) * 1000 + 120) / 86'400'000.0;
  // A 'T' field holds two 32-bit halves, a day and a time of day in milliseconds. The 43,200,000
  // of the first case is half of the 86,400,000 that divides withMs, so it adds 0.5. All zeros, a
  // day before year 1 or a day past 9999 give no value. A '@' timestamp has no value when either
  // 32-bit half is zero or it lies outside those years.
  const Case cases[] = {
      {xVisualFoxPro, 'T', Le32(2'415'021) + Le32(43'200'000), noon1900},
      {xVisualFoxPro, 'T', FoxDateTime(2024, 3, 5, 13, 14, 15, 120), withMs},
      {xVisualFoxPro, 'T', std::string(8, '\0'), std::nullopt},
      {xVisualFoxPro, 'T', Le32(5) + Le32(0), std::nullopt},  // before year 1
      {xVisualFoxPro, 'T', Le32(0x7FFFFFFF) + Le32(0), std::nullopt},
      {xVisualFoxPro, 'T', Le32(1'721'426) + Le32(0), Date(1, 1, 1)},
      {xBaseVII, '@', DbaseTimeStamp(2024, 3, 5, 13, 14, 15, 120), withMs},
      {xBaseVII, '@', DbaseTimeStamp(1, 1, 1, 0, 0, 0, 1), Date(1, 1, 1) - 1 / 86'400'000.0},
      {xBaseVII, '@', DbaseTimeStamp(1, 1, 1), std::nullopt},     // its low half is zero
      {xBaseVII, '@', Be32(0x42D00000) + Le32(0), std::nullopt},  // low half zero
      {xBaseVII, '@', Le32(0) + Be32(1), std::nullopt},           // high half zero
      {xBaseVII, '@', test::DoubleBe(1e20), std::nullopt},        // beyond 9999
      {xBaseVII, '@', test::DoubleBe(-1e9), std::nullopt},
  };
  for (const Case& c : cases) {
    TRecord record(c.version);
    const int field = record.Add(c.letter, c.stored);
    const std::optional<double> got = record.Value<double>(field, ftDateTime);
    // ASSERT ends the test on a mismatch, so *c.value below is read only when the case expects a
    // value.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.letter;
    if (got) {
      // Compared within 1e-9 because a millisecond taken as a fraction of a day has no exact
      // double.
      EXPECT_NEAR(*got, *c.value, 1e-9);
    }
    EXPECT_EQ(record.Present(field, ftDateTime), c.value.has_value());
  }
}

TEST(FieldDecode, TimeStampsAsDateTimeValues) {
  TRecord record(xBaseVII);
  const int field = record.Add('@', test::DoubleBe(45000.123456));
  // With dtDateTime handling, the stored double comes back as it is.
  record.Context().DateTimeHandling = dtDateTime;
  EXPECT_EQ(record.Value<double>(field, ftDateTime), 45000.123456);
}

TEST(FieldDecode, MemoReferences) {
  TRecord vfp(xVisualFoxPro);
  const int block = vfp.Add('M', Le32(5));
  const int none = vfp.Add('M', Le32(0));
  const int general = vfp.Add('G', Le32(9));
  EXPECT_EQ(vfp.Value<std::int32_t>(block, ftInteger), 5);
  EXPECT_FALSE(vfp.Present(none, ftMemo));
  std::int32_t received = -1;
  // With a destination and native false, the call reports no value yet still writes 0 over the -1.
  EXPECT_FALSE(GetFieldDataFromDef(vfp.Def(none), ftInteger, vfp.Image(), &received, false, {}));
  EXPECT_EQ(received, 0);
  EXPECT_EQ(vfp.Value<std::int32_t>(general, ftInteger), 9);

  TRecord dbase(xBaseIV);
  // dBase memo references are ten characters of right-aligned digits: all blanks give no value,
  // and a letter among the digits gives no number.
  const int text = dbase.Add('M', "        12");
  const int blank = dbase.Add('M', "          ");
  const int junk = dbase.Add('M', "      x1  ");
  EXPECT_EQ(dbase.Value<std::int32_t>(text, ftInteger), 12);
  EXPECT_FALSE(dbase.Present(blank, ftMemo));
  EXPECT_EQ(dbase.Value<std::int32_t>(junk, ftInteger), std::nullopt);
}

TEST(FieldDecode, NullFlagsAnswerPresenceOnly) {
  // Nullable N (null bit 0), nullable V (length bit 1, null bit 2), Q with a length bit (3).
  TRecord record(xVisualFoxPro);
  const int number = record.Add('N', "  42", 0, 0);
  const int text = record.Add('V', "abc\x03", 0, 2, 1);
  const int bytes = record.Add('Q', "xy\x09\x09", 0, -1, 3);
  const int beyond = record.Add('N', "   7", 0, 12);  // bit 12 lies past the one-byte flags
  record.AddNullFlags(test::NullFlags({0, 1, 3}));

  // Bit 0 is set, so the field has no value whatever its digits say.
  EXPECT_FALSE(record.Present(number, ftSmallint));
  std::int16_t stored = -1;  // a set null bit is no value, whatever the stored text says
  EXPECT_FALSE(GetFieldDataFromDef(record.Def(number), ftSmallint, record.Image(), &stored, true,
                                   record.Context()));
  EXPECT_TRUE(record.Present(text, ftString));
  // With its length bit set, the text comes back as abc, without the last stored byte.
  EXPECT_EQ(record.Text(text), "abc");
  // Bit 12 lies beyond the one byte of flags, so it counts as clear and the field keeps its value.
  EXPECT_TRUE(record.Present(beyond, ftSmallint));

  // Length byte 9 in a 4-byte field is capped to 4.
  std::uint8_t var[6] = {};
  EXPECT_TRUE(GetFieldDataFromDef(record.Def(bytes), ftVarBytes, record.Image(), var, true,
                                  record.Context()));
  // ftVarBytes writes the length in the first two bytes, 4 and 0, followed by the bytes
  // themselves.
  EXPECT_EQ(var[0], 4);
  EXPECT_EQ(var[1], 0);
  EXPECT_EQ(std::memcmp(var + 2, "xy\x09\x09", 4), 0);
}

// A set null bit makes the call report no value for a text and for an integer alike, even when a
// destination is given.
TEST(FieldDecode, NullBitMakesFieldsAbsentEvenWithADestination) {
  TRecord record(xVisualFoxPro);
  const int text = record.Add('V', "abc ", 0, 0);
  const int integer = record.Add('I', std::string(4, '\0'), 0, 1);
  record.AddNullFlags(test::NullFlags({0, 1}));
  EXPECT_EQ(record.Text(text), std::nullopt);
  std::int32_t value = -1;
  EXPECT_FALSE(GetFieldDataFromDef(record.Def(integer), ftInteger, record.Image(), &value, true,
                                   record.Context()));
}

TEST(FieldDecode, NullFlagFieldIsRawBytes) {
  TRecord record(xVisualFoxPro);
  const int flags = record.AddNullFlags(std::string("\x05\xA0", 2));
  std::uint8_t out[2] = {};
  // The null-flags field itself, read as ftBytes, is copied byte for byte and reports a value.
  EXPECT_TRUE(
      GetFieldDataFromDef(record.Def(flags), ftBytes, record.Image(), out, true, record.Context()));
  EXPECT_EQ(out[0], 0x05);
  EXPECT_EQ(out[1], 0xA0);
}

TEST(FieldDecode, FieldsOutsideTheRecordHaveNoValue) {
  TRecord record(xBaseIII);
  const int field = record.Add('C', "ABCDEF");
  const auto image = record.Image();
  char out[16] = {};
  // The field starts at offset 1 and needs 7 bytes of image, so a 4-byte view or an empty one
  // gives no value.
  EXPECT_FALSE(GetFieldDataFromDef(record.Def(field), ftString, image.first(4), out, true, {}));
  EXPECT_FALSE(GetFieldDataFromDef(record.Def(field), ftString, {}, out, true, {}));
}

TEST(FieldDecode, UnexpectedKindsWriteNothing) {
  // A binary integer asked for as a string, or text asked for as bytes, leaves the destination.
  TRecord record(xBaseVII);
  const int integer = record.Add('I', test::DbaseInteger(5));
  const int text = record.Add('C', "AB");
  char out[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  // The call still reports a value for these kinds but writes none of the eight '#' bytes.
  EXPECT_TRUE(GetFieldDataFromDef(record.Def(integer), ftString, record.Image(), out, true, {}));
  EXPECT_TRUE(GetFieldDataFromDef(record.Def(text), ftBlob, record.Image(), out, true, {}));
  EXPECT_EQ(std::string(out, 8), "########");
}

}  // namespace
}  // namespace varkelo
