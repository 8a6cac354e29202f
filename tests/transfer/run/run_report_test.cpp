// The text of a run's report: where the run ended, the field where it
// applies, and what each mode leaves stored.
#include "transfer/run/run_report.h"

#include <gtest/gtest.h>

#include "transfer/window_text.h"

namespace varkelo {
namespace {

TEST(RunReport, SaysWhereTheRunEndedAndWhatIsStored) {
  const struct {
    TRunReport Report;
    std::string Text;
  } cases[] = {
      {{cmExact, false, 4, 11, 5, "", 3,
        TMessage::Verbatim("server closed the connection unexpectedly")},
       "server closed the connection unexpectedly\n"
       "Import interrotto al record 4 di 11 (record n. 5 del file).\n"
       "Record salvati sul server: 3 (modalità exact: tutti quelli prima del record 4)."},
      {{cmBatch, false, 7, 9, 8, "NOTE", 6,
        TMessage::Verbatim("Record 8, campo NOTE: il valore contiene un byte zero.")},
       "Record 8, campo NOTE: il valore contiene un byte zero.\n"
       "Import interrotto al record 7 di 9 (record n. 8 del file, campo NOTE).\n"
       "Record salvati sul server: 6 (modalità batch: tutti quelli prima del record 7)."},
      // Resumed after 100 records, the copy mode stores nothing of its own.
      {{cmCopy, false, 250, 300, 0, "", 100, TMessage::Verbatim("errore")},
       "errore\nImport interrotto al record 250 di 300.\n"
       "Record salvati sul server: 100 (modalità copy: tutto o niente, nulla di questa "
       "esecuzione)."},
      {{cmExact, false, 0, 5, 0, "", 0, TMessage::Verbatim("relation \"t\" already exists")},
       "relation \"t\" already exists\nImport interrotto prima del primo record da copiare.\n"
       "Record salvati sul server: 0."},
      {{cmBatch, true, 1001, 5000, 1003, "", 1000, std::nullopt},
       "Import interrotto su richiesta prima del record 1001 di 5000 (record n. 1003 del file).\n"
       "Record salvati sul server: 1000 (modalità batch: tutti quelli prima del record 1001)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::Italian(RunReportText(c.Report)), c.Text);
    EXPECT_EQ(ERunInterrupted(c.Report).Message(), c.Text);
  }
}

TEST(RunReport, InWordsForTheWindowNamesNoMode) {
  const struct {
    TRunReport Report;
    std::string Text;
  } cases[] = {
      {{cmBatch, true, 2001, 5000, 2004, "", 2000, std::nullopt},
       "Import interrotto su richiesta prima del record 2001 di 5000 (record n. 2004 del file).\n"
       "Sul server sono salvati 2000 record del file: tutti quelli prima del record 2001."},
      {{cmExact, false, 3, 3, 3, "", 2, TMessage::Verbatim("violates check constraint")},
       "violates check constraint\nImport interrotto al record 3 di 3 (record n. 3 del file).\n"
       "Sul server sono salvati 2 record del file: tutti quelli prima del record 3."},
      {{cmBatch, false, 0, 5, 0, "", 0, TMessage::Verbatim("connection refused")},
       "connection refused\nImport interrotto prima del primo record da copiare.\n"
       "Sul server sono salvati 0 record del file."},
      {{cmCopy, false, 250, 300, 0, "", 100, TMessage::Verbatim("errore")},
       "errore\nImport interrotto al record 250 di 300.\n"
       "Sul server restano i 100 record del file copiati prima: questa copia si salva tutta "
       "insieme o per niente, e non ne è rimasto nulla."},
  };
  for (const auto& c : cases) {
    const std::string text = test::Italian(RunReportInWords(c.Report));
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(text.find("modalità"), std::string::npos);
  }
}

TEST(RunReport, ReadsInEnglishForTheCommandLine) {
  const TRunReport failed{cmBatch, false,  7, 9,
                          8,       "NOTE", 6, TMessage(miValueZeroByte, {8, "NOTE"})};
  EXPECT_EQ(EnglishMessages().Render(RunReportText(failed)),
            "Record 8, field NOTE: the value holds a zero byte, which would cut the statement "
            "short.\n"
            "Import interrupted at record 7 of 9 (record no. 8 of the file, field NOTE).\n"
            "Records stored on the server: 6 (batch mode: all those before record 7).");
  const TRunReport stopped{cmCopy, true, 0, 5, 0, "", 0, std::nullopt};
  EXPECT_EQ(EnglishMessages().Render(RunReportText(stopped)),
            "Import stopped on request before the first record to copy.\n"
            "Records stored on the server: 0 (copy mode: all or nothing, nothing of this run).");
}

}  // namespace
}  // namespace varkelo
