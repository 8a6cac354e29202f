/*
 * Checks how a DBF field definition turns a header's type letter, length and decimals into a
 * framework kind, a normalised size and a precision, and how a kind chooses a letter for new
 * tables. Each case sets the xBase version on a TDbfFieldDefs before adding a definition, because
 * the same letter maps differently by family. The tests also cover the value buffers a definition
 * allocates, copying between definitions, and the global currency switch that picks the kind of
 * 'Y' fields.
 */
#include "dbf/fields/field_def.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "data/field_def.h"
#include "dbf/core/dbf_globals.h"

namespace varkelo {
namespace {

// One row of the letter table: the inputs (version, letter, stored length and decimals), then the
// kind, size, precision and blob flag the definition must report.
struct TLetterCase {
  TXBaseVersion version;
  std::uint8_t letter;
  int length;
  int decimals;
  TFieldType kind;
  int size;
  int precision;
  bool blob;
};

// Size and precision first, then the letter, as the header reader does.
TDbfFieldDef& Define(TDbfFieldDefs& defs, TXBaseVersion version, std::uint8_t letter, int length,
                     int decimals) {
  // The version is set on the collection before the definition is added and typed, since the table
  // below shows one letter giving different kinds by family, e.g. 'P' is ftBlob under xFoxPro but
  // ftUnknown under xBaseIV.
  defs.SetDbfVersion(version);
  TDbfFieldDef& def = defs.AddFieldDef();
  def.SetSize(length);
  def.SetPrecision(decimals);
  // Typing last lets the letter normalise what was already stored: a 300-byte 'C' becomes 255
  // under xBaseIII but stays 300 under xFoxPro, and a 'D' of 3 becomes 8.
  def.SetNativeFieldType(letter);
  return def;
}

TEST(DbfFieldDef, LettersMapToKindsSizesAndMemoUse) {
  // For 'N', a width up to 4 gives ftSmallint, 5 to 9 ftInteger, and 10 or more ftLargeint with
  // the size capped at 20 (25 gives 20). Any decimals give ftFloat, with precision kept two below
  // the width: 10,9 gives 8 and 2,1 gives 0. Memo references become 10 wide outside Visual FoxPro
  // (a FoxPro 'M' of 4 gives 10), while a Visual FoxPro 'M' of 8 shrinks to 4.
  const TLetterCase cases[] = {
      {xBaseIV, 'C', 10, 0, ftString, 10, 0, false},
      {xBaseIV, 'c', 10, 0, ftString, 10, 0, false},
      {xBaseIII, 'C', 300, 0, ftString, 255, 0, false},
      {xFoxPro, 'C', 300, 0, ftString, 300, 0, false},
      {xVisualFoxPro, 'C', 70000, 3, ftString, 65535, 0, false},
      {xBaseIV, 0x91, 300, 2, ftString, 300, 2, false},
      {xBaseIV, 'N', 4, 0, ftSmallint, 4, 0, false},
      {xBaseIV, 'N', 5, 0, ftInteger, 5, 0, false},
      {xBaseIV, 'N', 9, 0, ftInteger, 9, 0, false},
      {xBaseIV, 'N', 10, 0, ftLargeint, 10, 0, false},
      {xBaseIV, 'N', 25, 0, ftLargeint, 20, 0, false},
      {xBaseIV, 'N', 2, 1, ftFloat, 2, 0, false},
      {xBaseIV, 'N', 10, 9, ftFloat, 10, 8, false},
      {xBaseIV, 'F', 0, 0, ftSmallint, 1, 0, false},
      {xBaseIII, 'D', 3, 0, ftDate, 8, 0, false},
      {xBaseIII, 'L', 4, 0, ftBoolean, 1, 0, false},
      {xBaseIII, 'M', 10, 0, ftMemo, 10, 0, true},
      {xFoxPro, 'M', 4, 0, ftMemo, 10, 0, true},
      {xVisualFoxPro, 'M', 4, 0, ftMemo, 4, 0, true},
      {xVisualFoxPro, 'M', 10, 0, ftMemo, 10, 0, true},
      {xVisualFoxPro, 'M', 8, 0, ftMemo, 4, 0, true},
      {xBaseIV, 'G', 10, 0, ftDBaseOle, 10, 0, true},
      {xVisualFoxPro, 'G', 4, 0, ftDBaseOle, 4, 0, true},
      {xBaseIV, 'B', 10, 0, ftBlob, 10, 0, true},
      {xBaseVII, 'B', 10, 0, ftBlob, 10, 0, true},
      {xFoxPro, 'B', 8, 2, ftFloat, 8, 0, false},
      {xVisualFoxPro, 'B', 8, 0, ftFloat, 8, 0, false},
      {xFoxPro, 'P', 10, 0, ftBlob, 10, 0, false},
      {xVisualFoxPro, 'P', 4, 0, ftBlob, 4, 0, false},
      {xBaseIV, 'P', 10, 0, ftUnknown, 10, 0, false},
      {xVisualFoxPro, 'W', 4, 0, ftBlob, 4, 0, true},
      {xFoxPro, 'W', 4, 0, ftUnknown, 10, 0, true},
      {xVisualFoxPro, 'Q', 20, 0, ftVarBytes, 20, 0, false},
      {xVisualFoxPro, 'V', 20, 0, ftString, 20, 0, false},
      {xFoxPro, 'V', 20, 0, ftUnknown, 20, 0, false},
      {xFoxPro, 'Q', 20, 0, ftUnknown, 20, 0, false},
      {xBaseIV, 'I', 4, 0, ftInteger, 4, 0, false},
      {xVisualFoxPro, 'I', 4, 0, ftInteger, 4, 0, false},
      {xBaseVII, '+', 4, 0, ftAutoInc, 4, 0, false},
      {xBaseIV, '+', 4, 0, ftUnknown, 4, 0, false},
      {xBaseVII, 'O', 8, 0, ftFloat, 8, 0, false},
      {xBaseVII, '@', 8, 0, ftDateTime, 8, 0, false},
      {xVisualFoxPro, 'T', 8, 0, ftDateTime, 8, 0, false},
      {xBaseIV, 'T', 8, 0, ftDateTime, 14, 0, false},
      {xVisualFoxPro, 'Y', 8, 0, ftBCD, 8, 4, false},
      {xVisualFoxPro, '0', 2, 0, ftBytes, 2, 0, false},
      {xBaseIV, 'X', 7, 3, ftUnknown, 7, 3, false},
  };
  // Each row gets its own collection, so its version and definition do not depend on earlier rows.
  for (const TLetterCase& c : cases) {
    TDbfFieldDefs defs;
    const TDbfFieldDef& def = Define(defs, c.version, c.letter, c.length, c.decimals);
    SCOPED_TRACE(testing::Message() << "version " << c.version << " letter " << c.letter << " "
                                    << c.length << "," << c.decimals);
    EXPECT_EQ(def.FieldType(), c.kind);
    EXPECT_EQ(def.Size(), c.size);
    EXPECT_EQ(def.Precision(), c.precision);
    // IsBlob holds for 'M', 'G', 'W' and the dBase 'B', but not for the FoxPro 'P' blob or the
    // FoxPro 'B' double. A FoxPro 'W' is a blob even though its kind is ftUnknown.
    EXPECT_EQ(def.IsBlob(), c.blob);
  }
}

TEST(DbfFieldDef, UnknownLettersAreForgottenKnownOnesUpperCased) {
  TDbfFieldDefs defs;
  // Only letters that the version recognises are kept as the native type. 'X' is dropped to 0 and
  // a lower-case 'n' is stored as 'N'.
  EXPECT_EQ(Define(defs, xBaseIV, 'X', 5, 0).NativeFieldType(), 0);
  EXPECT_EQ(Define(defs, xBaseIV, 'n', 5, 0).NativeFieldType(), 'N');
  EXPECT_EQ(Define(defs, xBaseIV, '+', 4, 0).NativeFieldType(), '+');
}

TEST(DbfFieldDef, CurrencySwitchChoosesTheKind) {
  TDbfFieldDefs defs;
  DbfGlobals().SetCurrencyAsBCD(false);
  const TFieldType off = Define(defs, xVisualFoxPro, 'Y', 8, 0).FieldType();
  // The kind is captured before the switch is turned back on, so the global returns to the state
  // the letter table relies on ('Y' as ftBCD) whatever the expectations then report.
  DbfGlobals().SetCurrencyAsBCD(true);
  EXPECT_EQ(off, ftCurrency);
  EXPECT_EQ(Define(defs, xVisualFoxPro, 'Y', 8, 0).FieldType(), ftBCD);
}

TEST(DbfFieldDef, NumbersWiderThanTwentyAreReadOverTheirWholeWidth) {
  TDbfFieldDefs defs;
  TDbfFieldDef& wide = Define(defs, xBaseIV, 'N', 25, 0);
  wide.SetStoredLength(25);
  // Size caps a wide 'N' at 20, but ReadWidth follows the stored length of 25 so that the whole
  // stored text is read. A Visual FoxPro memo stored as 8 is read over its normalised 4 bytes.
  EXPECT_EQ(wide.Size(), 20);
  EXPECT_EQ(wide.ReadWidth(), 25);
  TDbfFieldDef& memo = Define(defs, xVisualFoxPro, 'M', 8, 0);
  memo.SetStoredLength(8);
  EXPECT_EQ(memo.ReadWidth(), 4);
}

TEST(DbfFieldDef, ValueBuffersAreAllocatedOncePerSize) {
  TDbfFieldDefs defs;
  TDbfFieldDef& def = Define(defs, xBaseVII, 'C', 5, 0);
  def.AllocBuffers();
  def.DefaultBuf()[0] = 'x';
  // A second AllocBuffers at an unchanged size keeps the existing contents, as the surviving 'x'
  // shows.
  def.AllocBuffers();
  EXPECT_EQ(def.DefaultBuf()[0], 'x');
  EXPECT_EQ(def.MaxBuf().size(), 5u);
  def.SetSize(7);
  // Growing the size to 7 reallocates. AllocSize follows the new size and the default buffer
  // starts zeroed again.
  def.AllocBuffers();
  EXPECT_EQ(def.AllocSize(), 7);
  EXPECT_EQ(def.DefaultBuf()[0], 0);
  // FreeBuffers leaves every buffer empty, as the min buffer shows.
  def.FreeBuffers();
  EXPECT_TRUE(def.MinBuf().empty());
}

TEST(DbfFieldDef, KindsChooseLettersForNewTables) {
  struct Case {
    TXBaseVersion version;
    TFieldType kind;
    std::uint8_t letter;
    int size;
    int precision;
  };
  // In the other direction, a kind picks the family's letter and a default size. ftInteger is 'N'
  // of 9 in dBase IV but 'I' of 4 in dBase VII, ftDateTime falls back to 'D' in dBase IV, ftBlob
  // is 'W', 'P' or 'M' by family, and ftVarBytes gets size 0.
  const Case cases[] = {
      {xBaseIV, ftString, 'C', 30, 0},        {xBaseIV, ftInteger, 'N', 9, 0},
      {xBaseVII, ftInteger, 'I', 4, 0},       {xBaseVII, ftDateTime, '@', 8, 0},
      {xVisualFoxPro, ftDateTime, 'T', 8, 0}, {xBaseIV, ftDateTime, 'D', 8, 0},
      {xVisualFoxPro, ftBCD, 'Y', 8, 4},      {xBaseIV, ftFloat, 'N', 18, 8},
      {xVisualFoxPro, ftBlob, 'W', 4, 0},     {xFoxPro, ftBlob, 'P', 10, 0},
      {xBaseIV, ftBlob, 'M', 10, 0},          {xBaseVII, ftAutoInc, '+', 4, 0},
      {xVisualFoxPro, ftVarBytes, 'Q', 0, 0},
  };
  for (const Case& c : cases) {
    TDbfFieldDefs defs;
    defs.SetDbfVersion(c.version);
    TDbfFieldDef& def = defs.AddFieldDef();
    def.SetFieldType(c.kind);
    SCOPED_TRACE(testing::Message() << "version " << c.version << " kind " << c.kind);
    EXPECT_EQ(def.NativeFieldType(), c.letter);
    EXPECT_EQ(def.FieldType(), c.kind);
    EXPECT_EQ(def.Size(), c.size);
    EXPECT_EQ(def.Precision(), c.precision);
  }
}

TEST(DbfFieldDef, KindWithoutLetterIsRefused) {
  TDbfFieldDefs defs;
  defs.SetDbfVersion(xBaseIV);
  TDbfFieldDef& def = defs.AddFieldDef();
  def.SetFieldName("PRICE");
  try {
    // ftCurrency has no letter in a dBase IV table, so SetFieldType throws EDbfError quoting the
    // field name and the kind's numeric value.
    def.SetFieldType(ftCurrency);
    FAIL();
  } catch (const EDbfError& e) {
    EXPECT_STREQ(e.what(), "Cannot create field \"PRICE\", VCL field type 7 not supported by DBF.");
  }
  EXPECT_THROW(def.SetFieldType(ftTime), EDbfError);
}

TEST(DbfFieldDef, AssignCopiesAndAssignDbStartsFromTheKind) {
  TDbfFieldDefs defs;
  TDbfFieldDef& source = Define(defs, xBaseVII, 'N', 12, 2);
  source.SetFieldName("AMOUNT");
  source.SetOffset(5);
  source.SetNullPosition(3);
  source.AllocBuffers();
  source.MinBuf()[0] = '1';
  source.SetHasMin(true);
  TDbfFieldDef& copy = defs.AddFieldDef();
  // Assign copies the name, kind, size, offset, null position, the min buffer and its flag, while
  // CopyFrom reads 0 on the copy.
  copy.Assign(source);
  EXPECT_EQ(copy.FieldName(), "AMOUNT");
  EXPECT_EQ(copy.FieldType(), ftFloat);
  EXPECT_EQ(copy.Size(), 12);
  EXPECT_EQ(copy.Offset(), 5);
  EXPECT_EQ(copy.NullPosition(), 3);
  EXPECT_TRUE(copy.HasMin());
  EXPECT_EQ(copy.MinBuf()[0], '1');
  EXPECT_EQ(copy.CopyFrom(), 0);

  TFieldDef framework("Total", ftBCD, 99, true);
  framework.SetPrecision(2);
  defs.SetDbfVersion(xVisualFoxPro);
  TDbfFieldDef& fromDb = defs.AddFieldDef();
  // AssignDb works from the framework kind rather than its size: a ftBCD of 99 with precision 2 on
  // a Visual FoxPro table becomes 'Y' with size 8 and precision 4, keeps Required, and allocates
  // its buffers at 8.
  fromDb.AssignDb(framework);
  EXPECT_EQ(fromDb.FieldName(), "Total");
  EXPECT_EQ(fromDb.NativeFieldType(), 'Y');
  EXPECT_EQ(fromDb.Size(), 8);
  EXPECT_EQ(fromDb.Precision(), 4);
  EXPECT_TRUE(fromDb.Required());
  EXPECT_EQ(fromDb.AllocSize(), 8);
}

}  // namespace
}  // namespace varkelo
