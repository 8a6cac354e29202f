#!/usr/bin/env python3
"""Writes a dBase III customer table of N generated records for the import
benchmark: the character, numeric, date and logical fields of a typical
customer register (code page 1252, accented letters, quotes and backslashes
among the text).

    make_table.py FILE N [memo | blank-memo]

"memo" makes it a dBase IV table with a memo field NOTE as well, two
records in three with a short memo in FILE's .dbt (64-byte blocks, in record
order); "blank-memo" writes the same table with every NOTE blank and no
memo file, so that the two differ only in the reading of the memos."""
import struct
import sys
from datetime import date, timedelta

FIELDS = [  # name, type, length, decimals
    ("CODICE", b"C", 10, 0),
    ("RAGSOC", b"C", 40, 0),
    ("INDIRIZZO", b"C", 40, 0),
    ("CAP", b"C", 5, 0),
    ("CITTA", b"C", 30, 0),
    ("PROV", b"C", 2, 0),
    ("TELEFONO", b"C", 15, 0),
    ("EMAIL", b"C", 40, 0),
    ("PIVA", b"C", 11, 0),
    ("NATO", b"D", 8, 0),
    ("FIDO", b"N", 12, 2),
    ("ORDINI", b"N", 9, 0),
    ("ATTIVO", b"L", 1, 0),
]
NAMES = [b"Rossi", b"Bianchi", b"D'Angelo", b"Esposito", b"Citt\xe0 Servizi", b"Colombo"]
STREETS = [b"Via Roma", b"Corso Italia", b"Piazza Garibaldi", b"Viale dell'Unit\xe0"]
CITIES = [(b"00100", b"Roma", b"RM"), (b"20100", b"Milano", b"MI"), (b"67100", b"L'Aquila", b"AQ"),
          (b"47121", b"Forl\xec", b"FC"), (b"80100", b"Napoli", b"NA")]


MEMO_BLOCK = 64


def memo_text(i):
    if i % 3 == 0:
        return b""
    return b"Cliente dal %d, pagamento a %d giorni; referente n. %d" % (1950 + i % 70, 30 * (i % 4), i)


def record(i, born):
    cap, city, prov = CITIES[i % len(CITIES)]
    name = NAMES[i % len(NAMES)]
    values = [
        b"C%08d" % i,
        name + b" & C. s.r.l. n. %d" % i,
        STREETS[i % len(STREETS)] + b" %d" % (i % 300 + 1),
        cap,
        city,
        prov,
        b"+39 06 %07d" % (i % 10000000),
        b"info%d@%s.example" % (i, name.split(b" ")[0].replace(b"'", b"").lower()),
        b"%011d" % (i * 7919 % 100000000000),
        born.strftime("%Y%m%d").encode(),
        b"%.2f" % ((i % 100000) / 4),
        b"%d" % (i % 100000 - 50000),
        b"T" if i % 3 else b"F",
    ]
    parts = [b" "]
    for (_, kind, length, _), value in zip(FIELDS, values):
        parts.append(value.rjust(length) if kind == b"N" else value.ljust(length)[:length])
    return b"".join(parts)


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    memo = sys.argv[3] if len(sys.argv) > 3 else ""
    fields = FIELDS + ([("NOTE", b"M", 10, 0)] if memo else [])
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    today = date.today()
    memo_out = open(path[:-4] + ".dbt", "wb") if memo == "memo" else None
    # The memos go behind the 512-byte header, which is written last.
    next_block = 512 // MEMO_BLOCK
    if memo_out:
        memo_out.write(bytes(512))
    with open(path, "wb") as out:
        out.write(struct.pack("<BBBBIHH17xBH", 0x8B if memo else 0x03, today.year - 1900,
                              today.month, today.day, count, header_length, record_length, 0x57,
                              0))
        for name, kind, length, decimals in fields:
            out.write(struct.pack("<11sc4xBB14x", name.encode(), kind, length, decimals))
        out.write(b"\r")
        first = date(1950, 1, 1)
        chunk = []
        memo_chunk = []
        for i in range(count):
            data = record(i, first + timedelta(days=i % 20000))
            if memo:
                text = memo_text(i)
                reference = b""
                if text and memo_out:
                    image = b"\xff\xff\x08\x00" + struct.pack("<I", len(text) + 8) + text
                    blocks = (len(image) + MEMO_BLOCK - 1) // MEMO_BLOCK
                    memo_chunk.append(image.ljust(blocks * MEMO_BLOCK, b"\x00"))
                    reference = b"%d" % next_block
                    next_block += blocks
                data += reference.rjust(10)
            chunk.append(data)
            if len(chunk) == 10000:
                out.write(b"".join(chunk))
                chunk.clear()
                if memo_out:
                    memo_out.write(b"".join(memo_chunk))
                    memo_chunk.clear()
        out.write(b"".join(chunk))
        out.write(b"\x1a")
    if memo_out:
        memo_out.write(b"".join(memo_chunk))
        memo_out.seek(0)
        header = struct.pack("<I16xH", next_block, MEMO_BLOCK)
        memo_out.write(header.ljust(512, b"\x00")[:512])
        memo_out.close()


if __name__ == "__main__":
    main()
