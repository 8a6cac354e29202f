#!/usr/bin/env bash
# Times editing through the table dataset (bench/edit_bench.cpp): appending
# records one by one to a dBase III table, each under the append protocol
# with its header lock, and then updating records in place under record
# locks; beside python-dbf doing the same work on its own copy of the table
# (Debian python3-dbf, run as a black box). Prints records per second of
# processor time and the ratios; both tables are then read back with dbfread
# to check they hold the same records.
#
#   bench/edit_bench.sh [APPENDS] [UPDATES]      (defaults 1000000 and 100000)
#
# Builds edit_bench in Release in build-bench-edit/ (BUILD_DIR to change).
# Goal: at least 10 times python-dbf.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
APPENDS="${1:-1000000}"
UPDATES="${2:-100000}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench-edit}"
PYTHON=/usr/bin/python3

source "$ROOT/bench/common.sh"
missing=()
"$PYTHON" -c "import dbf" 2>/dev/null || missing+=(python3-dbf)
"$PYTHON" -c "import dbfread" 2>/dev/null || missing+=(python3-dbfread)
bench_install "${missing[@]}"

bench_build "$BUILD_DIR" edit_bench -DVARKELO_BUILD_BENCH=ON

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$PYTHON" "$ROOT/bench/make_edit_table.py" "$WORK/varkelo.dbf"
"$PYTHON" "$ROOT/bench/make_edit_table.py" "$WORK/python.dbf"

echo "dBase III table, 5 fields; $APPENDS appends, then $UPDATES updates in place"
echo "varkelo (TDbfTable):"
"$BUILD_DIR/bench/edit_bench" "$WORK/varkelo.dbf" "$APPENDS" "$UPDATES" | tee "$WORK/varkelo.txt"
echo "python-dbf:"
"$PYTHON" "$ROOT/bench/python_dbf_edit.py" "$WORK/python.dbf" "$APPENDS" "$UPDATES" |
  tee "$WORK/python.txt"

rate() { awk -v what="$1" '$1 == what { print $6 }' "$2"; }
ratio() { awk "BEGIN{printf \"%.1f\", $1 / $2}"; }
echo
echo "append: $(ratio "$(rate append "$WORK/varkelo.txt")" "$(rate append "$WORK/python.txt")")x python-dbf (goal >= 10x)"
echo "update: $(ratio "$(rate update "$WORK/varkelo.txt")" "$(rate update "$WORK/python.txt")")x python-dbf (goal >= 10x)"

SAME='import sys
from dbfread import DBF
a, b = (list(DBF(p, encoding="cp1252")) for p in sys.argv[1:3])
print("read back with dbfread: %d and %d records, %s" % (len(a), len(b), "identical" if a == b else "DIFFERENT"))
sys.exit(0 if a == b else 1)'
"$PYTHON" -c "$SAME" "$WORK/varkelo.dbf" "$WORK/python.dbf"
