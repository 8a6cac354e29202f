// The summary lines, their quoting, and the line that closes a completed run.
#include "transfer/run_summary.h"

#include <gtest/gtest.h>

#include "transfer/window_text.h"

namespace varkelo {
namespace {

TEST(RunSummary, LinesFollowTheCheckBoxes) {
  TRunSummaryInput input{"Server locale", "magazzino", "/dati/clienti.dbf", "clienti", true, true};
  EXPECT_EQ(test::Italian(BuildRunSummary(input)),
            (std::vector<std::string>{
                "Connessione al server 'Server locale'",
                "Apertura del database 'magazzino'",
                "Creazione della tabella di destinazione 'clienti' nel caso non esista già",
                "Svuotamento tabella destinazione 'clienti' se esiste già e contiene records",
                "Copia records dal file '/dati/clienti.dbf' alla tabella 'clienti'",
            }));
  input.CreateTable = false;
  EXPECT_EQ(test::Italian(BuildRunSummary(input)[2]),
            "Svuotamento tabella destinazione 'clienti' se esiste già e contiene records");
  input.Empty = false;
  EXPECT_EQ(test::Italian(BuildRunSummary(input)),
            (std::vector<std::string>{
                "Connessione al server 'Server locale'",
                "Apertura del database 'magazzino'",
                "Copia records dal file '/dati/clienti.dbf' alla tabella 'clienti'",
            }));
}

TEST(RunSummary, QuotesAreDoubled) {
  const struct {
    std::string Text, Quoted;
  } cases[] = {{"", "''"}, {"O'Brien", "'O''Brien'"}, {"''", "''''''"}, {"a\\b", "'a\\b'"}};
  for (const auto& c : cases) EXPECT_EQ(QuotedText(c.Text), c.Quoted);

  const TRunSummaryInput input{"", "", "/x/l'anno.dbf", "it's", true, false};
  const auto lines = test::Italian(BuildRunSummary(input));
  EXPECT_EQ(lines[0], "Connessione al server ''");
  EXPECT_EQ(lines[2], "Creazione della tabella di destinazione 'it''s' nel caso non esista già");
  EXPECT_EQ(lines[3], "Copia records dal file '/x/l''anno.dbf' alla tabella 'it''s'");
}

TEST(RunSummary, EndLineSaysWhatWasCopiedSkippedAndHowLong) {
  const struct {
    std::int64_t Copied;
    std::int64_t Resumed;
    std::int64_t Total;
    double Seconds;
    std::string Line;
  } cases[] = {
      {3, 0, 3, 0.04, "Record copiati: 3, cancellati saltati: 0, tempo: 0,0 s."},
      {99997, 0, 100000, 1.36, "Record copiati: 99997, cancellati saltati: 3, tempo: 1,4 s."},
      {98000, 2000, 100001, 75,
       "Record copiati: 98000 (più 2000 prima), cancellati saltati: 1, "
       "tempo: 1 min 15 s."},
      // Records appended by someone else during the run are no negative skip.
      {12, 0, 10, 2, "Record copiati: 12, cancellati saltati: 0, tempo: 2,0 s."},
      {0, 0, 0, 0, "Record copiati: 0, cancellati saltati: 0, tempo: 0,0 s."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(test::Italian(RunEndLine(c.Copied, c.Resumed, c.Total, c.Seconds)), c.Line);
}

TEST(RunSummary, EnglishFormsOfTheSameLines) {
  const TRunSummaryInput input{"Server locale", "magazzino", "/dati/l'anno.dbf",
                               "it's",          true,        true};
  EXPECT_EQ(EnglishMessages().Render(BuildRunSummary(input)),
            (std::vector<std::string>{
                "Connecting to server 'Server locale'",
                "Opening database 'magazzino'",
                "Creating destination table 'it''s' unless it exists already",
                "Emptying destination table 'it''s' if it exists and holds records",
                "Copying records from file '/dati/l''anno.dbf' to table 'it''s'",
            }));
  EXPECT_EQ(EnglishMessages().Render(RunEndLine(98000, 2000, 100001, 1.36)),
            "Records copied: 98000 (and 2000 before), deleted skipped: 1, time: 1.4 s.");
}

}  // namespace
}  // namespace varkelo
