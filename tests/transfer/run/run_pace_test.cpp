// The texts of a run's pace: durations as a user reads them, the progress
// text with the records per second, and the time left.
#include "transfer/run/run_pace.h"

#include <gtest/gtest.h>

#include "transfer/window_text.h"

namespace varkelo {
namespace {

TEST(RunPace, DurationsReadAsAUserSaysThem) {
  const struct {
    double Seconds;
    std::string Text;
  } cases[] = {
      {0, "0,0 s"},         {0.04, "0,0 s"},      {1.36, "1,4 s"},
      {9.94, "9,9 s"},      {9.96, "10 s"},       {59.4, "59 s"},
      {59.6, "1 min 00 s"}, {125, "2 min 05 s"},  {3599.4, "59 min 59 s"},
      {3600, "1 h 00 min"}, {7530, "2 h 06 min"}, {-1, "0,0 s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(test::Italian(DurationText(c.Seconds)), c.Text) << c.Seconds;
}

TEST(RunPace, ProgressAndTimeLeftOnceThePaceCanBeTold) {
  const struct {
    TRunPace Pace;
    std::string Progress;
    std::string Left;
  } cases[] = {
      // Too early, or nothing sent yet by this run: the plain progress.
      {{1000, 100000, 1000, 0.2}, "Importati 1000 su 100000", ""},
      {{2000, 100000, 0, 3}, "Importati 2000 su 100000", ""},
      {{20000, 100000, 20000, 2}, "Importati 20000 su 100000 — 10000 record/s", "mancano 8,0 s"},
      // Resumed records count in k, not in the pace.
      {{52000, 100000, 2000, 1}, "Importati 52000 su 100000 — 2000 record/s", "mancano 24 s"},
      {{3000, 1000000, 3000, 1.5},
       "Importati 3000 su 1000000 — 2000 record/s",
       "mancano 8 min 19 s"},
      // At the end nothing is left to wait for.
      {{500, 500, 500, 1}, "Importati 500 su 500 — 500 record/s", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::Italian(ProgressPaceText(c.Pace)), c.Progress);
    EXPECT_EQ(test::Italian(TimeLeftText(c.Pace)), c.Left) << c.Progress;
  }
}

TEST(RunPace, InEnglishTheDecimalPointAndTheWordsChange) {
  const TRunPace pace{20000, 100000, 20000, 2};
  EXPECT_EQ(EnglishMessages().Render(ProgressPaceText(pace)),
            "Imported 20000 of 100000 — 10000 records/s");
  EXPECT_EQ(EnglishMessages().Render(*TimeLeftText(pace)), "8.0 s left");
}

}  // namespace
}  // namespace varkelo
