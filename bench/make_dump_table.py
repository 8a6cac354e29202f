#!/usr/bin/env python3
"""Writes the dump benchmark's table: a dBase IV file (code page 1252) of
N records with 12 fields of the common kinds (numbers with and without
decimals, text with accents, dates, logicals, a float), values varied but
fixed for a given N, so that every run reads the same bytes.

    make_dump_table.py PATH N [LANGUAGE_BYTE ENCODING]

LANGUAGE_BYTE (default 0x57, code page 1252) and ENCODING of the text
(cp1252 by default; utf-8, or ascii with the accents left off) make the
variants the code page benchmark compares."""

import struct
import sys
import unicodedata

FIELDS = [  # name, type, length, decimals
    ("ID", "N", 9, 0),
    ("CODE", "C", 10, 0),
    ("NAME", "C", 30, 0),
    ("CITY", "C", 20, 0),
    ("AMOUNT", "N", 12, 2),
    ("QTY", "N", 6, 0),
    ("RATE", "N", 10, 4),
    ("CREATED", "D", 8, 0),
    ("UPDATED", "D", 8, 0),
    ("ACTIVE", "L", 1, 0),
    ("NOTE", "C", 40, 0),
    ("SCORE", "F", 8, 3),
]

NAMES = ["Rossi", "Bianchi", "Caff\xe8 Verdi", "Esposito", "Societ\xe0 Ferri", "Romano",
         "Colombo", "Ricci", "Marino", "Greco", "Bruno", "Gallo"]
CITIES = ["Milano", "Torino", "Forl\xec", "Napoli", "Roma", "Bolzano", "Cant\xf9", "Bari"]
NOTES = ["", "consegna al mattino", "pagamento a 30 giorni", "cliente storico, sconto 5%",
         "chiamare prima", "fattura \"elettronica\""]


LANGUAGE = 0x57
ENCODING = "cp1252"


def text(value, width):
    if ENCODING == "ascii":
        value = unicodedata.normalize("NFKD", value).encode("ascii", "ignore").decode("ascii")
    return value.encode(ENCODING).ljust(width)


def header(count, record_length):
    header_length = 32 + 32 * len(FIELDS) + 1
    out = bytearray(struct.pack("<BBBBIHH", 0x03, 124, 6, 15, count, header_length,
                                record_length))
    out += bytes(16) + bytes([0, LANGUAGE]) + bytes(2)
    for name, kind, length, decimals in FIELDS:
        out += name.encode("ascii").ljust(11, b"\x00") + kind.encode("ascii")
        out += bytes(4) + bytes([length, decimals]) + bytes(14)
    out += b"\x0d"
    return bytes(out)


def record(i):
    values = [
        str(i + 1).rjust(9),
        ("C%08d" % (i * 7 % 100000000)).ljust(10),
        text("%s %d" % (NAMES[i % len(NAMES)], i % 1000), 30),
        text(CITIES[(i // 3) % len(CITIES)], 20),
        ("%.2f" % ((i * 7919 % 10000000) / 100.0 - 25000)).rjust(12),
        str(i * 31 % 100000).rjust(6),
        ("%.4f" % ((i * 13 % 99999) / 10000.0)).rjust(10),
        "%04d%02d%02d" % (1990 + i % 35, 1 + i % 12, 1 + i % 28),
        "%04d%02d%02d" % (2020 + i % 5, 1 + (i // 7) % 12, 1 + (i // 5) % 28) if i % 10 else " " * 8,
        "T" if i % 3 else "F",
        text(NOTES[i % len(NOTES)], 40),
        ("%.3f" % ((i % 50000) / 7.0)).rjust(8),
    ]
    return b" " + b"".join(v if isinstance(v, bytes) else v.encode("ascii") for v in values)


def main():
    global LANGUAGE, ENCODING
    path, count = sys.argv[1], int(sys.argv[2])
    if len(sys.argv) > 3:
        LANGUAGE, ENCODING = int(sys.argv[3], 0), sys.argv[4]
    record_length = 1 + sum(length for _, _, length, _ in FIELDS)
    with open(path, "wb") as out:
        out.write(header(count, record_length))
        chunk = []
        for i in range(count):
            data = record(i)
            assert len(data) == record_length
            chunk.append(data)
            if len(chunk) == 10000:
                out.write(b"".join(chunk))
                chunk.clear()
        out.write(b"".join(chunk))
        out.write(b"\x1a")


if __name__ == "__main__":
    main()
