// The values a reader takes from stored text agree with the fields' own:
// over generated tables of every field kind and family, every field whose
// type letter has a stored-text reader is read both ways, record by record,
// in the typed forms and in the wizard's text forms under several regional
// settings.
#include "dbf/fields/stored_readers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "data/kinds/field_kind_traits.h"
#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TDbfBuilder;
using test::TTempFolder;

// Stored texts a character, number or date field may hold, tricky ones included.
std::string RandomStoredText(std::mt19937& random, char type, int length, int decimals) {
  // Uniform index in [0, count-1]; count must not be zero, which holds for each list below.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  // Number texts include exponents, commas, stray or doubled signs, asterisks, embedded zero bytes
  // and more digits than a double holds exactly, so both readers meet malformed and borderline
  // input.
  static const std::vector<std::string> kNumbers = {"0",
                                                    "-0",
                                                    "12.5",
                                                    "  -012.500",
                                                    "1e3",
                                                    "*****",
                                                    "12,5",
                                                    "+7",
                                                    ".5",
                                                    "-.25",
                                                    "5.",
                                                    "99999999999999999",
                                                    "0.0000001",
                                                    "0.00000001",
                                                    "1.2.3",
                                                    "abc",
                                                    "- 1",
                                                    "123456789012345",
                                                    "1234567890.12345",
                                                    "--1",
                                                    "",
                                                    " ",
                                                    "1 2",
                                                    "0.10",
                                                    "-0.01",
                                                    "+12.50",
                                                    "-0.00",
                                                    "123456789012345678",
                                                    "1234567890123456789",
                                                    std::string("1234.  \0\0", 9),
                                                    std::string("\0 -5", 4),
                                                    std::string("1\0"
                                                                "2",
                                                                3)};
  // Dates include a nonexistent 29 February, month 13, short or blank texts, and letters among the
  // digits.
  static const std::vector<std::string> kDates = {
      "20240229", "20230229", "00000000", "ABCDEFGH", "2024  01", "19991231", "0001010",
      "99991231", "20241301", "2024 1 1", "",         "        ", "00010101", "2024013A"};
  static const std::vector<std::string> kLogicals = {"T", "F", "?", "Y", "y", "n", " ",
                                                     "X", "t", "1", "0", "2", "f"};
  static const std::vector<std::string> kTexts = {"",
                                                  " ",
                                                  "abc",
                                                  "  lead",
                                                  std::string("a\0b", 3),
                                                  std::string("\0  ", 3),
                                                  "caf\xE9",
                                                  "x                                    y"};
  std::string text;
  switch (type) {
    case 'N':
    case 'F': {
      // About one number in three is a random value in ±1e6 printed by to_string and cut after the
      // field's decimals. With 0 decimals the point stays, so -3.25 gives "-3.".
      if (pick(3) == 0) {
        std::uniform_real_distribution<double> value(-1e6, 1e6);
        text = std::to_string(value(random));
        text = text.substr(0, text.find('.') + 1 + static_cast<std::size_t>(decimals));
      } else {
        text = kNumbers[pick(kNumbers.size())];
      }
      // Shorter texts are left-padded with blanks to the field length; longer ones are left as
      // they are.
      if (static_cast<int>(text.size()) < length)
        text.insert(0, static_cast<std::size_t>(length) - text.size(), ' ');
      break;
    }
    case 'D':
      text = kDates[pick(kDates.size())];
      break;
    case 'L':
      text = kLogicals[pick(kLogicals.size())];
      break;
    // Every other letter draws from the text samples, whatever its width.
    default:
      text = kTexts[pick(kTexts.size())];
      break;
  }
  return text;
}

// A table layout: its version byte and its field descriptors.
struct TFamily {
  std::uint8_t Version;
  std::vector<test::TDbfField> Fields;
};

// Calls `check` for every field of every record of generated tables whose
// letter has a stored-text reader, with what the reader found there when it
// found anything; returns how many checks held a value so taken.
template <typename TCheck>
int ForEachStoredValue(const TFormatSettings& settings, const TCheck& check) {
  // Four layouts, one per version byte, each using the field letters of its family, so that every
  // stored-text reader is met.
  const TFamily families[] = {
      {0x03,
       {{"NAME", 'C', 20},
        {"SMALL", 'N', 4},
        {"WHOLE", 'N', 9},
        {"BIG", 'N', 18},
        {"AMOUNT", 'N', 12, 2},
        {"RATIO", 'F', 20, 6},
        {"BORN", 'D', 8},
        {"OK", 'L', 1}}},
      {0x8B, {{"NAME", 'C', 30}, {"PRICE", 'N', 10, 3}, {"WHEN", 'D', 8}, {"NOTE", 'M', 10}}},
      {0x30,
       {{"NAME", 'C', 10},
        {"COUNT", 'I', 4},
        {"PRICE", 'Y', 8},
        {"RATE", 'B', 8},
        {"STAMP", 'T', 8},
        {"WIDE", 'N', 20, 4},
        {"DAY", 'D', 8},
        {"FLAG", 'L', 1}}},
      {0x04,
       {{"NAME", 'C', 12},
        {"NUMBER", 'N', 14, 5},
        {"DOUBLE", 'O', 8},
        {"STAMP", '@', 8},
        {"AUTO", '+', 4},
        {"DAY", 'D', 8}}},
  };
  // A fixed seed makes every run generate the same tables, so a failing record can be reproduced.
  std::mt19937 random(20240229);
  TTempFolder folder;
  int checked = 0;
  for (const TFamily& family : families) {
    TDbfBuilder builder(family.Version);
    // Language byte 0x57 gives these tables code page 1252, so the non-ASCII text sample is read
    // in that page.
    builder.LanguageId(0x57);
    for (const auto& field : family.Fields) builder.Field(field);
    for (int record = 0; record < 300; ++record) {
      std::vector<std::string> values;
      for (const auto& field : family.Fields)
        values.push_back(RandomStoredText(random, field.Type, field.Length, field.Decimals));
      builder.Record(values);
    }
    const std::string path = builder.WriteTo(folder.File("kinds.dbf"));
    TDbfTable table;
    table.SetTableName(path);
    table.SetReadOnly(true);
    table.SetFormatSettings(settings);
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
      // Each field's stored text is cut from the raw record at its Offset over ReadWidth rather
      // than Size, so a wide 'N' is seen whole, as the field itself reads it.
      const std::span<const std::uint8_t> image = table.CurrentRecordImage();
      for (int i = 0; i < table.FieldCount(); ++i) {
        const TDbfFieldDef& def = *table.DbfFieldDef(i);
        // Letters without a stored-text reader are skipped.
        if (def.Traits()->ReadStored == nullptr) continue;
        const std::string_view stored(reinterpret_cast<const char*>(image.data()) + def.Offset(),
                                      static_cast<std::size_t>(def.ReadWidth()));
        TStoredValue value;
        // A false return means the reader found no value in the text. Such fields are not checked.
        if (!def.Traits()->ReadStored(stored, def.Size(), def.Precision(), value)) continue;
        // Only checks that return true are counted, so a count above 1000 shows that the
        // comparison really ran on many values.
        if (check(table.Fields()[i], def, value, stored)) ++checked;
      }
    }
    table.Close();
  }
  return checked;
}

// The form of a stored value as the field kind's row gives it; none when
// the decoding must say.
std::optional<TValueText> StoredForm(const TField& field, TValueForm form,
                                     const TStoredValue& value, const TFormContext& context,
                                     std::string& scratch) {
  TValueText text;
  // Form returns false when the kind's row cannot give that form from the stored value alone. The
  // caller then skips the comparison.
  if (!FieldKindTraits(field.DataType()).Form(form).Stored(value, context, scratch, text))
    return std::nullopt;
  return text;
}

TEST(StoredReaders, TypedFormsAgreeWithTheDecodingOverEveryFieldKind) {
  const TFormatSettings settings = TFormatSettings::Iso();
  const int checked =
      ForEachStoredValue(settings, [&settings](const TField& field, const TDbfFieldDef& def,
                                               const TStoredValue& value, std::string_view stored) {
        std::string scratch;
        const auto shortcut = StoredForm(field, vfTyped, value, {settings}, scratch);
        if (!shortcut) return false;
        std::string fieldScratch;
        const TValueText canonical = field.FormText(vfTyped, fieldScratch);
        const TCanonicalKind canonicalKind = canonical.Kind;
        EXPECT_EQ(shortcut->Kind, canonicalKind) << def.FieldName() << " [" << stored << "]";
        EXPECT_EQ(shortcut->Text, canonical.Text) << def.FieldName() << " [" << stored << "]";
        // This applies only where the traits report exact decimals, the field is a float and the
        // canonical form is a number.
        if (def.Traits()->Decimal == dxExact && field.DataType() == ftFloat &&
            canonicalKind == ckNumber) {
          // Exact digits spell the number the decoding reads as a double.
          double exact = 0;
          std::from_chars(canonical.Text.data(), canonical.Text.data() + canonical.Text.size(),
                          exact);
          EXPECT_EQ(exact, field.AsFloat()) << def.FieldName() << " [" << stored << "]";
        }
        return true;
      });
  EXPECT_GT(checked, 1000);
}

TEST(StoredReaders, TextFormsAgreeWithTheFields) {
  // The third setting takes the Italian one and changes its short date to d/m/yy with dots as
  // separators.
  TFormatSettings odd = TFormatSettings::Italian();
  odd.ShortDateFormat = "d/m/yy";
  odd.DateSeparator = '.';
  for (const TFormatSettings& settings :
       {TFormatSettings::Iso(), TFormatSettings::Italian(), odd}) {
    // TDateForm::Of may fail on a format; the context then carries a null date form.
    const std::optional<TDateForm> shortDate = TDateForm::Of(settings.ShortDateFormat, settings);
    const TFormContext context{settings, shortDate ? &*shortDate : nullptr};
    // Under each of the three settings, the plain form must come back as text and equal the
    // field's AsString.
    const int checked = ForEachStoredValue(
        settings, [&context](const TField& field, const TDbfFieldDef& def,
                             const TStoredValue& value, std::string_view stored) {
          std::string scratch;
          const auto text = StoredForm(field, vfPlain, value, context, scratch);
          if (!text) return false;
          EXPECT_EQ(text->Kind, ckText) << def.FieldName() << " [" << stored << "]";
          EXPECT_EQ(text->Text, field.AsString()) << def.FieldName() << " [" << stored << "]";
          return true;
        });
    EXPECT_GT(checked, 1000) << settings.ShortDateFormat;
  }
}

}  // namespace
}  // namespace varkelo
