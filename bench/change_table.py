#!/usr/bin/env python3
"""Changes a dBase table in place as days of use would, for the sync
benchmark: of every 300 records one has a character field changed, one is
flagged deleted, and one more is appended at the end (a copy of an earlier
record with another code): 1% of the records changed, deleted or appended
in all. Prints how many of each.

    change_table.py FILE"""
import struct
import sys


def main():
    path = sys.argv[1]
    with open(path, "r+b") as table:
        head = table.read(32)
        count, header_length, record_length = struct.unpack("<IHH", head[4:12])
        changed = deleted = 0
        for i in range(0, count, 300):
            table.seek(header_length + i * record_length + 11)  # into RAGSOC
            table.write(b"CHANGED")
            changed += 1
            if i + 100 < count:
                table.seek(header_length + (i + 100) * record_length)
                table.write(b"*")
                deleted += 1
        appended = []
        for i in range(0, count, 300):
            table.seek(header_length + (i + 200 if i + 200 < count else i) * record_length)
            record = bytearray(table.read(record_length))
            record[0:1] = b" "
            record[1:11] = b"N%09d" % (count + len(appended))
            appended.append(bytes(record))
        table.seek(header_length + count * record_length)
        table.write(b"".join(appended) + b"\x1a")
        table.truncate()
        table.seek(4)
        table.write(struct.pack("<I", count + len(appended)))
    print(f"{changed} changed, {deleted} deleted, {len(appended)} appended")


if __name__ == "__main__":
    main()
