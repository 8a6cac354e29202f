/*
 * Checks the process-wide settings: which code pages count as installed, the 1252 ANSI and 850 OEM
 * defaults, the user name length limit and BCD currency.
 */
#include "dbf/core/dbf_globals.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

TEST(DbfGlobals, InstalledCodePagesAreThoseConvertedHere) {
  const TDbfGlobals& globals = DbfGlobals();
  for (const int cp :
       {437, 620, 737, 850, 852,  857,  860,  861,  862,  863,  865,  866,   867,   874,   895,
        932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 10000, 10006, 10007, 10029})
    EXPECT_TRUE(globals.CodePageInstalled(cp)) << cp;
  // Refusals are checked as well, so no unconverted page passes as installed.
  for (const int cp : {868, 0, 65001}) EXPECT_FALSE(globals.CodePageInstalled(cp)) << cp;
  EXPECT_EQ(globals.AnsiCodePage(), 1252);
  EXPECT_EQ(globals.OemCodePage(), 850);
  EXPECT_EQ(globals.DefaultOpenCodePage(), 1252);
  EXPECT_LE(globals.UserNameLen(), 15);
  EXPECT_TRUE(globals.CurrencyAsBCD());
}

}  // namespace
}  // namespace varkelo
