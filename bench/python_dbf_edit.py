#!/usr/bin/env python3
"""The editing benchmark's work done by python-dbf (used as a black box):
appends records one by one to the table, then changes records in place.
Prints records per second like edit_bench.

    python_dbf_edit.py TABLE.dbf APPENDS UPDATES
"""
import datetime
import sys
import time

import dbf


def report(what, count, seconds):
    print("%-10s %9d records %8.2f s %12.0f records/s" % (what, count, seconds, count / seconds))


def main():
    path, appends, updates = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    table = dbf.Table(path, codepage="cp1252")
    table.open(dbf.READ_WRITE)
    first_day = datetime.date(2024, 1, 1)
    start = time.process_time()
    for i in range(appends):
        table.append(("name %d" % i, i % 100000, (i % 10000) / 100.0,
                      first_day + datetime.timedelta(days=i % 3000), i % 2 == 0))
    report("append", appends, time.process_time() - start)
    count = len(table)
    start = time.process_time()
    for i in range(updates):
        record = table[(i * 7919) % count]
        dbf.write(record, qty=i % 99999, price=1.25)
    report("update", updates, time.process_time() - start)
    table.close()


if __name__ == "__main__":
    main()
