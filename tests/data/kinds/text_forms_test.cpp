// The text each field kind gives (AsString) under Italian and ISO regional
// settings, the number formatting rules behind it, and conversions between
// text and integers.
#include "data/kinds/text_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

#include "data/memory_dataset.h"

namespace varkelo::testing {
namespace {

struct TTextCase {
  TFieldType Type;
  std::int32_t Size;
  TValue Value;
  const char* Italian;
  const char* Iso;
};

std::string TextOf(const TTextCase& c, const TFormatSettings& settings) {
  TMemoryDataSet ds({{"F", c.Type, c.Size}}, {{c.Value}});
  ds.SetFormatSettings(settings);
  ds.Open();
  return ds.Fields()[0].AsString();
}

TValue Day(int year, int month, int day) {
  return Native(DateToDayNumber(*TryEncodeDate(year, month, day)));
}

// Before 30 Dec 1899 the time of day counts away from the (negative) day number.
TValue Moment(int year, int month, int day, int hour, int minute, int second) {
  const double date = *TryEncodeDate(year, month, day);
  const double time = *TryEncodeTime(hour, minute, second, 0);
  return Native(date < 0 ? date - time : date + time);
}

std::string VarBytes(std::uint16_t length, std::string bytes) {
  return *Native(length) + bytes;
}

TEST(TextForms, EveryKindUnderBothSettings) {
  const TTextCase cases[] = {
      {ftString, 10, std::nullopt, "", ""},
      {ftString, 10, std::string("  lead"), "  lead", "  lead"},
      {ftString, 4, std::string("abcdef"), "abcd", "abcd"},
      {ftString, 10, std::string("ab\0cd", 5), "ab", "ab"},
      {ftSmallint, 0, Native<std::int16_t>(-32768), "-32768", "-32768"},
      {ftWord, 0, Native<std::uint16_t>(65535), "65535", "65535"},
      {ftInteger, 0, Native<std::int32_t>(-42), "-42", "-42"},
      {ftInteger, 0, std::nullopt, "", ""},
      {ftAutoInc, 0, Native<std::int32_t>(7), "7", "7"},
      {ftLargeint, 0, Native<std::int64_t>(std::numeric_limits<std::int64_t>::min()),
       "-9223372036854775808", "-9223372036854775808"},
      {ftBoolean, 0, Native<std::int16_t>(1), "True", "True"},
      {ftBoolean, 0, Native<std::int16_t>(0), "False", "False"},
      {ftFloat, 0, Native(1234.5), "1234,5", "1234.5"},
      {ftFloat, 0, Native(-0.25), "-0,25", "-0.25"},
      {ftFloat, 0, Native(100.0), "100", "100"},
      {ftFloat, 0, Native(0.1 + 0.2), "0,3", "0.3"},
      {ftFloat, 0, Native(1.0 / 3), "0,333333333333333", "0.333333333333333"},
      {ftFloat, 0, Native(1e14), "100000000000000", "100000000000000"},
      {ftFloat, 0, Native(1e15), "1E15", "1E15"},
      {ftFloat, 0, Native(-1.5e15), "-1,5E15", "-1.5E15"},
      {ftFloat, 0, Native(123456789012345678.0), "1,23456789012346E17", "1.23456789012346E17"},
      {ftFloat, 0, Native(999999999999999.9), "1E15", "1E15"},
      {ftFloat, 0, Native(0.00001), "0,00001", "0.00001"},
      {ftFloat, 0, Native(0.000012345), "0,000012345", "0.000012345"},
      {ftFloat, 0, Native(0.000001), "1E-6", "1E-6"},
      {ftFloat, 0, Native(1.5e-7), "1,5E-7", "1.5E-7"},
      {ftFloat, 0, Native(-0.0), "0", "0"},
      {ftFloat, 0, Native(std::numeric_limits<double>::infinity()), "INF", "INF"},
      {ftCurrency, 0, Native(19.99), "19,99", "19.99"},
      {ftBCD, 0, Native<std::int64_t>(12345678), "1234,5678", "1234.5678"},
      {ftBCD, 0, Native<std::int64_t>(120000), "12", "12"},
      {ftBCD, 0, Native<std::int64_t>(-5000), "-0,5", "-0.5"},
      {ftBCD, 0, Native<std::int64_t>(10), "0,001", "0.001"},
      {ftBCD, 0, Native<std::int64_t>(std::numeric_limits<std::int64_t>::min()),
       "-922337203685477,5808", "-922337203685477.5808"},
      {ftDate, 0, Day(2024, 3, 5), "05/03/2024", "2024-03-05"},
      {ftDate, 0, Day(1, 1, 1), "01/01/0001", "0001-01-01"},
      {ftDate, 0, Native<std::int32_t>(0), "", ""},
      {ftDateTime, 0, Moment(2024, 3, 5, 0, 0, 0), "05/03/2024", "2024-03-05"},
      {ftDateTime, 0, Moment(2024, 3, 5, 13, 7, 9), "05/03/2024 13:07:09", "2024-03-05 13:07:09"},
      {ftDateTime, 0, Moment(1899, 12, 29, 6, 0, 0), "29/12/1899 06:00:00", "1899-12-29 06:00:00"},
      {ftBytes, 3, std::string("a\0b", 3), "a\0b", "a\0b"},
      {ftVarBytes, 4, VarBytes(2, "xyzw"), "xy", "xy"},
      {ftVarBytes, 4, VarBytes(9, "xyzw"), "xyzw", "xyzw"},
      {ftMemo, 0, std::string("line1\r\nline2\0tail", 17), "line1\r\nline2\0tail",
       "line1\r\nline2\0tail"},
      {ftMemo, 0, std::nullopt, "", ""},
      {ftBlob, 0, std::string("\x01\x02", 2), "\x01\x02", "\x01\x02"},
      {ftUnknown, 0, std::string("x"), "", ""},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(std::string(FieldTypeName(c.Type)) + " " + c.Iso);
    const auto expected = [&c](const char* text) {
      // Cases with embedded zero bytes spell their length through the stored value.
      return c.Type == ftBytes || (IsBlobKind(c.Type) && c.Value) ? std::string(*c.Value)
                                                                  : std::string(text);
    };
    EXPECT_EQ(TextOf(c, TFormatSettings::Italian()), expected(c.Italian));
    EXPECT_EQ(TextOf(c, TFormatSettings::Iso()), expected(c.Iso));
  }
}

TEST(TextForms, SignificantDigitsAndNotation) {
  const struct {
    double Value;
    int Digits;
    const char* Text;
  } cases[] = {
      {1.0, 15, "1"},
      {12345678901234567.0, 19, "12345678901234568"},
      {2.5, 1, "3"},
      {0.125, 2, "0,13"},
      {-0.125, 2, "-0,13"},
      {9.96, 2, "10"},
      {99999.5, 5, "1E5"},
      {0.0000095, 15, "9,5E-6"},
      {123.456, 4, "123,5"},
      {1234567890123.125, 15, "1234567890123,13"},
      {0.1, 15, "0,1"},
      {1e15, 15, "1E15"},
      {1e-5, 15, "0,00001"},
      {-123456789012345.6, 15, "-123456789012346"},
      {-0.5, 15, "-0,5"},
      {0.05, 15, "0,05"},
      {0.0001, 15, "0,0001"},
      {999999999999999.0, 15, "999999999999999"},
      {1234.25, 15, "1234,25"},
      {-12.3, 15, "-12,3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrGeneral(c.Value, ',', c.Digits), c.Text) << c.Value;
  EXPECT_EQ(FloatToStrGeneral(std::nan(""), '.'), "NAN");
}

// Away from exact halves, rounding to 15 digits must agree with the C
// library's correctly rounded conversion, for amounts and for any bit pattern.
TEST(TextForms, FifteenDigitsAgreeWithTheCLibrary) {
  std::mt19937_64 random(15);
  for (int i = 0; i < 200000; ++i) {
    double value = 0;
    if (i % 2 == 0) {
      value =
          static_cast<double>(static_cast<std::int64_t>(random() % 2000000000000) - 1000000000000) /
          std::pow(10.0, static_cast<double>(random() % 6));
    } else {
      const std::uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
    }
    // An exact half at the 16th digit, which the C library rounds to even.
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.39e", std::fabs(value));
    if (exact[16] == '5' &&
        std::string_view(exact + 17, 23).find_first_not_of('0') == std::string_view::npos)
      continue;
    char expected[40];
    std::snprintf(expected, sizeof expected, "%.15g", value);
    const std::string text = FloatToStrGeneral(value, '.');
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(expected, nullptr))
        << text << " " << expected;
  }
}

TEST(TextForms, IntegersFromText) {
  const struct {
    const char* Text;
    std::optional<std::int32_t> Value;
  } cases[] = {
      {"0", 0},
      {"  42", 42},
      {"-7", -7},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL},
      {"2147483648", {}},
      {"", {}},
      {" ", {}},
      {"4x", {}},
      {"42 ", {}},
      {"1.0", {}},
      {"-", {}},
      {"$1F", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    if (c.Value) {
      EXPECT_EQ(StrToInt(c.Text), *c.Value);
    } else {
      try {
        StrToInt(c.Text);
        FAIL();
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "\"" + std::string(c.Text) + "\" is an invalid integer");
      }
    }
  }
}

TEST(TextForms, StringFieldsAsIntegers) {
  TMemoryDataSet ds({{"PORT", ftString, 5}}, {{std::string("5432")}, {std::nullopt}});
  ds.Open();
  TField& port = ds.FieldByName("port");
  EXPECT_EQ(port.AsInteger(), 5432);
  ds.Next();
  try {
    (void)port.AsInteger();
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "\"\" is an invalid integer");
  }
  ds.Edit();
  port.SetAsInteger(0);
  EXPECT_EQ(port.AsString(), "0");
  port.SetAsInteger(-123456);  // cut at the field size by the dataset
  EXPECT_EQ(port.AsString(), "-1234");
}

TEST(TextForms, TextIntoTypedFields) {
  TMemoryDataSet ds({{"N", ftFloat},
                     {"D", ftDate},
                     {"T", ftDateTime},
                     {"B", ftBoolean},
                     {"I", ftInteger},
                     {"C", ftBCD},
                     {"M", ftMemo}},
                    {});
  ds.SetFormatSettings(TFormatSettings::Italian());
  ds.Open();
  ds.Append();
  const struct {
    const char* Field;
    const char* Text;
    const char* Back;
  } cases[] = {
      {"N", "1234,5", "1234,5"},
      {"N", "", ""},
      {"D", "05/03/2024", "05/03/2024"},
      {"T", "05/03/2024 13:07:09", "05/03/2024 13:07:09"},
      {"T", "05/03/2024", "05/03/2024"},
      {"B", "t", "True"},
      {"B", "FALSE", "False"},
      {"B", "y", "True"},
      {"B", "No", "False"},
      {"I", " -17", "-17"},
      {"C", "-12,34", "-12,34"},
      {"M", "memo text", "memo text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + "=" + c.Text);
    TField& field = ds.FieldByName(c.Field);
    field.SetAsString(c.Text);
    EXPECT_EQ(field.AsString(), c.Back);
  }
  EXPECT_THROW(ds.FieldByName("N").SetAsString("1.5"), EConvertError);
  EXPECT_THROW(ds.FieldByName("D").SetAsString("31/02/2024"), EConvertError);
  EXPECT_THROW(ds.FieldByName("B").SetAsString("maybe"), EConvertError);
  EXPECT_THROW(ds.FieldByName("I").SetAsString("9999999999"), EDatabaseError);
  ds.FieldByName("I").SetAsFloat(2.5);
  EXPECT_EQ(ds.FieldByName("I").AsInteger(), 3);
  EXPECT_DOUBLE_EQ(ds.FieldByName("C").AsFloat(), -12.34);
  EXPECT_THROW((void)ds.FieldByName("M").AsInteger(), EDatabaseError);
}

}  // namespace
}  // namespace varkelo::testing
