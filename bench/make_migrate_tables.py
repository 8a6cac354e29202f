#!/usr/bin/env python3
"""Writes the folder of tables the migration benchmark moves: COUNT customer
tables (bench/make_table.py's fields and records) whose record counts grow
geometrically from SMALLEST to LARGEST; every fourth table, from the second
on, is a dBase IV table with a memo field (a note of 40 to 120 bytes in a
.dbt of 128-byte blocks). Prints each table's name and record count."""
import struct
import sys
from datetime import date, timedelta

import make_table

MEMO_BLOCK = 128
NOTES = [b"Cliente storico, paga a 30 giorni. ", b"Sollecito inviato; vedi pratica n. ",
         b"Consegna al piano terra, citofono 'Uffici'. \\ ", b"Nota: sconto \xe8 concordato. "]


def memo_block(i):
    text = (NOTES[i % len(NOTES)] * (1 + i % 3))[:MEMO_BLOCK - 8]
    block = b"\xff\xff\x08\x00" + struct.pack("<I", len(text) + 8) + text
    return block.ljust(MEMO_BLOCK, b"\x00")


def write_table(path, count, memo):
    fields = make_table.FIELDS + ([("NOTE", b"M", 10, 0)] if memo else [])
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    today = date.today()
    version = 0x8B if memo else 0x03
    first_block = 512 // MEMO_BLOCK
    with open(path, "wb") as out:
        out.write(struct.pack("<BBBBIHH17xBH", version, today.year - 1900, today.month, today.day,
                              count, header_length, record_length, 0x57, 0))
        for name, kind, length, decimals in fields:
            out.write(struct.pack("<11sc4xBB14x", name.encode(), kind, length, decimals))
        out.write(b"\r")
        first = date(1950, 1, 1)
        chunk = []
        for i in range(count):
            record = make_table.record(i, first + timedelta(days=i % 20000))
            if memo:
                record += b"%10d" % (first_block + i) if i % 5 else b" " * 10
            chunk.append(record)
            if len(chunk) == 10000:
                out.write(b"".join(chunk))
                chunk.clear()
        out.write(b"".join(chunk))
        out.write(b"\x1a")
    if not memo:
        return
    with open(path[:-4] + ".dbt", "wb") as out:
        header = struct.pack("<I", first_block + count).ljust(16, b"\x00") + b"\x00\x00\x00\x00"
        header += struct.pack("<H", MEMO_BLOCK)
        out.write(header.ljust(512, b"\x00"))
        chunk = []
        for i in range(count):
            chunk.append(memo_block(i))
            if len(chunk) == 10000:
                out.write(b"".join(chunk))
                chunk.clear()
        out.write(b"".join(chunk))


def main():
    folder, count, smallest, largest = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    for n in range(count):
        records = round(smallest * (largest / smallest) ** (n / max(count - 1, 1)))
        memo = n % 4 == 1
        name = "t%02d" % n
        write_table("%s/%s.dbf" % (folder, name), records, memo)
        print(name, records, "memo" if memo else "")


if __name__ == "__main__":
    main()
