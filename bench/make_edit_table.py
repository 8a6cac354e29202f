#!/usr/bin/env python3
"""Writes an empty dBase III table (version 0x03, code page 1252) with the
fields the editing benchmark fills: NAME C(20), QTY N(8,0), PRICE N(10,2),
DAY D, OK L.

    make_edit_table.py PATH
"""
import struct
import sys

FIELDS = [("NAME", "C", 20, 0), ("QTY", "N", 8, 0), ("PRICE", "N", 10, 2),
          ("DAY", "D", 8, 0), ("OK", "L", 1, 0)]


def main():
    record_length = 1 + sum(f[2] for f in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 1
    header = struct.pack("<BBBBIHH17xB2x", 0x03, 124, 1, 1, 0, header_length,
                         record_length, 0x57)
    descriptors = b"".join(
        name.encode().ljust(11, b"\0") + kind.encode() + b"\0" * 4 +
        bytes([length, decimals]) + b"\0" * 14
        for name, kind, length, decimals in FIELDS)
    with open(sys.argv[1], "wb") as out:
        out.write(header + descriptors + b"\r\x1a")


if __name__ == "__main__":
    main()
