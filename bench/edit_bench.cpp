// Times editing through the table dataset itself: appending records to a
// dBase III table one by one (each with the append protocol: record lock,
// header lock, header count, record write) and then changing records in
// place (record lock, re-read, write back). Prints records per second of
// processor time.
//
//   edit_bench TABLE.dbf APPENDS UPDATES
//
// The table must exist (bench/make_edit_table.py makes an empty one).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include "base/date_time.h"
#include "base/format_settings.h"
#include "dbf/dbf_table.h"

namespace {

// Processor time of the process (user and system), as the peer measures.
double Seconds(std::clock_t since) {
  return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC;
}

void Report(const char* what, long count, double seconds) {
  std::printf("%-10s %9ld records %8.2f s %12.0f records/s\n", what, count, seconds,
              static_cast<double>(count) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: edit_bench TABLE.dbf APPENDS UPDATES\n");
    return 2;
  }
  const long appends = std::atol(argv[2]);
  const long updates = std::atol(argv[3]);
  try {
    varkelo::TDbfTable table;
    table.SetTableName(argv[1]);
    table.SetFormatSettings(varkelo::TFormatSettings::Iso());
    table.Open();
    varkelo::TField& name = table.FieldByName("NAME");
    varkelo::TField& qty = table.FieldByName("QTY");
    varkelo::TField& price = table.FieldByName("PRICE");
    varkelo::TField& day = table.FieldByName("DAY");
    varkelo::TField& ok = table.FieldByName("OK");
    const varkelo::TDateTime firstDay = *varkelo::TryEncodeDate(2024, 1, 1);

    const std::clock_t appendStart = std::clock();
    for (long i = 0; i < appends; ++i) {
      table.Append();
      name.SetAsString("name " + std::to_string(i));
      qty.SetAsInteger(static_cast<std::int32_t>(i % 100000));
      price.SetAsFloat(static_cast<double>(i % 10000) / 100.0);
      day.SetAsDateTime(firstDay + static_cast<double>(i % 3000));
      ok.SetAsBoolean(i % 2 == 0);
      table.Post();
    }
    Report("append", appends, Seconds(appendStart));

    const long count = table.RecordCount();
    const std::clock_t updateStart = std::clock();
    for (long i = 0; i < updates && count > 0; ++i) {
      table.SetRecNo(static_cast<std::int32_t>(1 + (i * 7919) % count));
      table.Edit();
      qty.SetAsInteger(static_cast<std::int32_t>(i % 99999));
      price.SetAsFloat(1.25);
      table.Post();
    }
    Report("update", updates, Seconds(updateStart));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "edit_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
