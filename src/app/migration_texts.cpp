#include "app/migration_texts.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

#include "app/utf8_text.h"

namespace varkelo {

namespace {

QString Joined(const std::vector<TMessage>& messages) {
  QStringList texts;
  for (const TMessage& message : messages) texts.push_back(Text(message));
  return texts.join("; ");
}

QString Seconds(double seconds) {
  return QLocale(QLocale::Italian).toString(seconds, 'f', 1) + " s";
}

// A count the report leaves at -1 when it did not take it counts nothing.
std::int64_t Known(std::int64_t count) {
  return std::max<std::int64_t>(count, 0);
}

std::int64_t Sum(const TMigrationReport& report, std::int64_t TTableReport::*count) {
  std::int64_t sum = 0;
  for (const TTableReport& table : report.Tables) sum += Known(table.*count);
  return sum;
}

QString Differences(std::int64_t missing, std::int64_t extra, std::int64_t changed) {
  return QString("%1 mancanti, %2 in più, %3 cambiate").arg(missing).arg(extra).arg(changed);
}

QString SyncCounts(std::int64_t inserted, std::int64_t updated, std::int64_t deleted,
                   std::int64_t unchanged) {
  return QString("%1 inserite, %2 aggiornate, %3 cancellate, %4 invariate")
      .arg(inserted)
      .arg(updated)
      .arg(deleted)
      .arg(unchanged);
}

bool AnyFailed(const TMigrationReport& report) {
  return std::any_of(report.Tables.begin(), report.Tables.end(), [](const TTableReport& table) {
    return table.Outcome == toFailed || table.Outcome == toRefused;
  });
}

std::size_t MatchedTables(const TMigrationReport& report) {
  return static_cast<std::size_t>(
      std::count_if(report.Tables.begin(), report.Tables.end(),
                    [](const TTableReport& table) { return table.Matched(); }));
}

// The run's last word: stopped, every table matched, some failed, or
// some differ.
struct TLastWords {
  const char* Stopped;
  const char* Matched;
  const char* Failed;
  const char* Differs;
};

QString LastWord(const TMigrationReport& report, const TLastWords& words) {
  return report.Stopped        ? words.Stopped
         : report.AllMatched() ? words.Matched
         : AnyFailed(report)   ? words.Failed
                               : words.Differs;
}

QString MigrationSummary(const TMigrationReport& report) {
  std::int64_t rows = 0;
  for (const TTableReport& table : report.Tables)
    if (table.Arrived()) rows += Known(table.Rows);
  QString summary = QString("Tabelle verificate: %1 su %2, righe: %3, tempo: %4.")
                        .arg(MatchedTables(report))
                        .arg(report.Tables.size())
                        .arg(rows)
                        .arg(Seconds(report.Seconds));
  return report.Stopped ? "Migrazione interrotta. " + summary : summary;
}

QString VerifySummary(const TMigrationReport& report) {
  return LastWord(report,
                  {"Verifica interrotta.", "Verifica terminata: tutte le tabelle corrispondono.",
                   "Verifica terminata con errori.",
                   "Verifica terminata: non tutte le tabelle corrispondono."}) +
         QString(" Tabelle corrispondenti: %1 su %2; righe: %3; tempo: %4.")
             .arg(MatchedTables(report))
             .arg(report.Tables.size())
             .arg(Differences(Sum(report, &TTableReport::Missing),
                              Sum(report, &TTableReport::Extra),
                              Sum(report, &TTableReport::Changed)))
             .arg(Seconds(report.Seconds));
}

QString SyncSummary(const TMigrationReport& report) {
  return LastWord(report,
                  {"Sincronizzazione interrotta: nulla è stato cambiato.",
                   "Sincronizzazione terminata: tutte le tabelle sono allineate ai file.",
                   "Sincronizzazione terminata con errori.",
                   "Sincronizzazione terminata: non tutte le tabelle sono allineate ai file."}) +
         QString(" Tabelle allineate: %1 su %2; righe: %3; tempo: %4.")
             .arg(MatchedTables(report))
             .arg(report.Tables.size())
             .arg(SyncCounts(
                 Sum(report, &TTableReport::Inserted), Sum(report, &TTableReport::Updated),
                 Sum(report, &TTableReport::Deleted), Sum(report, &TTableReport::Unchanged)))
             .arg(Seconds(report.Seconds));
}

}  // namespace

QString StepState(const TTableInFlight& table) {
  switch (table.Step) {
    case tsLoad:
      return QString("in corso: %1%").arg(table.Total > 0 ? table.Done * 100 / table.Total : 0);
    case tsKeys:
    case tsIndexes:
      return "in corso: chiavi e indici";
    case tsVerify:
      return "verifica";
  }
  return "in corso";
}

QString OutcomeState(const TTableReport& report, TMigrationTask task) {
  switch (report.Outcome) {
    case toMatched:
    case toVerifiedBefore:
      return "verificata";
    case toSynced:
      return "sincronizzata: " + SyncCounts(Known(report.Inserted), Known(report.Updated),
                                            Known(report.Deleted), Known(report.Unchanged));
    case toReloaded:
      return QString("ricaricata: %1 righe").arg(Known(report.Rows));
    case toStopped:
      return "interrotta";
    case toNotMigrated:
      return "non migrata: " + Joined(report.Errors);
    case toSkipped:
      return "lasciata com'è: " + Joined(report.Errors.empty() ? report.Warnings : report.Errors);
    case toDiffers:
      if (task == mtMigrate) {
        if (report.Difference) return "errore: " + Text(report.Difference->Text);
        break;
      }
      // Not compared row by row: the table's fields changed since.
      if (report.Missing < 0) return "diversa: " + Joined(report.Errors);
      return "diversa: " + Differences(report.Missing, Known(report.Extra), Known(report.Changed)) +
             (report.Difference ? "; " + Text(report.Difference->Text) : QString());
    case toFailed:
    case toRefused:
      break;
  }
  return "errore: " + Joined(report.Errors);
}

QString SummaryText(const TMigrationReport& report, TMigrationTask task) {
  switch (task) {
    case mtVerify:
      return VerifySummary(report);
    case mtSync:
      return SyncSummary(report);
    case mtMigrate:
      break;
  }
  return MigrationSummary(report);
}

}  // namespace varkelo
