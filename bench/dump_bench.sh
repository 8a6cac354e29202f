#!/usr/bin/env bash
# Times `varkelo-cli dump` (JSON lines) on a generated 12-field table against
# independent readers run as black boxes on the same file: iteration with
# Python's dbfread, pgdbf turning the table into SQL text, and dbview
# printing every record (its browse form, the fastest). Prints records per
# second, the ratios, and the peak memory of the dump on the whole table and
# on a tenth of it (the dump streams, so the two should be about equal).
#
#   bench/dump_bench.sh [RECORDS]      (default 1000000)
#
# Builds varkelo-cli in Release in build-bench-dump/ (BUILD_DIR to change).
# Goals: at least 10 times dbfread, at least as fast as pgdbf, at least 2
# times dbview.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RECORDS="${1:-1000000}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench-dump}"
RUNS="${RUNS:-3}"
PYTHON=/usr/bin/python3

source "$ROOT/bench/common.sh"
missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v pgdbf >/dev/null || missing+=(pgdbf)
command -v dbview >/dev/null || missing+=(dbview)
"$PYTHON" -c "import dbfread" 2>/dev/null || missing+=(python3-dbfread)
bench_install "${missing[@]}"

bench_build "$BUILD_DIR" varkelo-cli
CLI="$BUILD_DIR/src/cli/varkelo-cli"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
TABLE="$WORK/bench.dbf"
SMALL="$WORK/small.dbf"
"$PYTHON" "$ROOT/bench/make_dump_table.py" "$TABLE" "$RECORDS"
"$PYTHON" "$ROOT/bench/make_dump_table.py" "$SMALL" $((RECORDS / 10))
cat "$TABLE" "$SMALL" >/dev/null  # read from the page cache in every run

DBFREAD_LOOP='import sys
from dbfread import DBF
n = 0
for record in DBF(sys.argv[1], encoding="cp1252"):
    n += 1
assert n == int(sys.argv[2])'

# best_of NAME COUNT COMMAND...: the fastest of RUNS runs by processor time
# (user + system, which other work on the machine disturbs less than the
# elapsed time); sets CPU_BEST and PEAK_KB.
best_of() {
  local name="$1" count="$2"
  shift 2
  CPU_BEST=""
  local wall_best=""
  PEAK_KB=0
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" "$@" >/dev/null
    read -r wall user sys kb <"$WORK/time"
    cpu=$(awk "BEGIN{print $user + $sys}")
    if [ -z "$CPU_BEST" ] || awk "BEGIN{exit !($cpu < $CPU_BEST)}"; then
      CPU_BEST="$cpu"
      wall_best="$wall"
    fi
    [ "$kb" -gt "$PEAK_KB" ] && PEAK_KB="$kb"
  done
  printf '%-34s %7.2f s cpu %7.2f s wall %10.0f records/s %7d KB peak\n' "$name" "$CPU_BEST" \
    "$wall_best" "$(awk "BEGIN{print $count / ($CPU_BEST > 0 ? $CPU_BEST : 0.001)}")" "$PEAK_KB"
}

echo "Table: $RECORDS records, 12 fields, $(stat -c %s "$TABLE") bytes; best of $RUNS runs"
best_of "varkelo-cli dump (jsonl)" "$RECORDS" "$CLI" dump "$TABLE"
varkelo="$CPU_BEST"
varkelo_kb="$PEAK_KB"
best_of "varkelo-cli dump --format csv" "$RECORDS" "$CLI" dump "$TABLE" --format csv
best_of "pgdbf (SQL text, raw bytes)" "$RECORDS" pgdbf "$TABLE"
pgdbf_raw="$CPU_BEST"
best_of "pgdbf -s cp1252 (SQL text, UTF-8)" "$RECORDS" pgdbf -s cp1252 "$TABLE"
pgdbf_utf8="$CPU_BEST"
best_of "dbview -b (browse form)" "$RECORDS" dbview -b "$TABLE"
dbview="$CPU_BEST"
RUNS=1 best_of "dbfread iteration" "$RECORDS" "$PYTHON" -c "$DBFREAD_LOOP" "$TABLE" "$RECORDS"
dbfread="$CPU_BEST"

RUNS=1 best_of "varkelo-cli dump, a tenth" $((RECORDS / 10)) "$CLI" dump "$SMALL"
small_kb="$PEAK_KB"

ratio() { awk "BEGIN{printf \"%.1f\", $1 / $2}"; }
echo
echo "varkelo-cli dump vs dbfread iteration:      $(ratio "$dbfread" "$varkelo")x (goal >= 10x)"
echo "varkelo-cli dump vs pgdbf (raw):            $(ratio "$pgdbf_raw" "$varkelo")x (goal >= 1x)"
echo "varkelo-cli dump vs pgdbf -s cp1252:        $(ratio "$pgdbf_utf8" "$varkelo")x"
echo "varkelo-cli dump vs dbview -b:              $(ratio "$dbview" "$varkelo")x (goal >= 2x)"
echo "peak memory, whole table vs a tenth:        $varkelo_kb KB vs $small_kb KB"
