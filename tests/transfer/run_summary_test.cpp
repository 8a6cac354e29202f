// The summary lines and their quoting.
#include "transfer/run_summary.h"

#include <gtest/gtest.h>

namespace varkelo {
namespace {

TEST(RunSummary, LinesFollowTheCheckBoxes) {
  TRunSummaryInput input{"Server locale", "magazzino", "/dati/clienti.dbf", "clienti", true, true};
  EXPECT_EQ(BuildRunSummary(input),
            (std::vector<std::string>{
                "Connessione al server 'Server locale'",
                "Apertura del database 'magazzino'",
                "Creazione della tabella di destinazione 'clienti' nel caso non esista già",
                "Svuotamento tabella destinazione 'clienti' se esiste già e contiene records",
                "Copia records dal file '/dati/clienti.dbf' alla tabella 'clienti'",
            }));
  input.CreateTable = false;
  EXPECT_EQ(BuildRunSummary(input)[2],
            "Svuotamento tabella destinazione 'clienti' se esiste già e contiene records");
  input.EmptyTable = false;
  EXPECT_EQ(BuildRunSummary(input),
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
  const auto lines = BuildRunSummary(input);
  EXPECT_EQ(lines[0], "Connessione al server ''");
  EXPECT_EQ(lines[2], "Creazione della tabella di destinazione 'it''s' nel caso non esista già");
  EXPECT_EQ(lines[3], "Copia records dal file '/x/l''anno.dbf' alla tabella 'it''s'");
}

}  // namespace
}  // namespace varkelo
