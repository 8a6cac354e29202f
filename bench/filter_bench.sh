#!/usr/bin/env bash
# Times `varkelo-cli dump --filter` against a plain `dump` of the same
# generated 12-field table (bench/make_dump_table.py). Two filters, each with a
# comparison on a numeric and on a character field:
#   - one that every record passes (there is no sign operator: a negative
#     bound is written 0-30000), so the whole cost of evaluating the
#     expression comes on top of writing every record;
#   - one that keeps about a tenth of the records.
# Prints records per second and each filtered run's speed as a share of the
# plain dump's.
#
#   bench/filter_bench.sh [RECORDS]      (default 1000000)
#
# Builds varkelo-cli in Release in build-bench-dump/ (BUILD_DIR to change).
# Goal: the filter that every record passes runs at >= 60% of the plain dump.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RECORDS="${1:-1000000}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench-dump}"
RUNS="${RUNS:-3}"
PYTHON=/usr/bin/python3

source "$ROOT/bench/common.sh"
[ -x /usr/bin/time ] || bench_install time

bench_build "$BUILD_DIR" varkelo-cli
CLI="$BUILD_DIR/src/cli/varkelo-cli"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
TABLE="$WORK/bench.dbf"
"$PYTHON" "$ROOT/bench/make_dump_table.py" "$TABLE" "$RECORDS"
cat "$TABLE" >/dev/null  # read from the page cache in every run

ALL="AMOUNT > 0-30000 AND CITY <> 'Atlantide'"
TENTH="AMOUNT > 0 AND CITY = 'Roma'"

# best_of NAME COMMAND...: the fastest of RUNS runs by processor time; sets
# CPU_BEST and prints the run's records per second (of the table read).
best_of() {
  local name="$1"
  shift
  CPU_BEST=""
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%U %S" -o "$WORK/time" "$@" >"$WORK/out"
    read -r user sys <"$WORK/time"
    cpu=$(awk "BEGIN{print $user + $sys}")
    if [ -z "$CPU_BEST" ] || awk "BEGIN{exit !($cpu < $CPU_BEST)}"; then CPU_BEST="$cpu"; fi
  done
  local lines
  lines=$(($(wc -l <"$WORK/out") - 1))
  printf '%-44s %7.2f s cpu %10.0f records/s %9d records out\n' "$name" "$CPU_BEST" \
    "$(awk "BEGIN{print $RECORDS / ($CPU_BEST > 0 ? $CPU_BEST : 0.001)}")" "$lines"
}

echo "Table: $RECORDS records, 12 fields; best of $RUNS runs"
best_of "dump" "$CLI" dump "$TABLE"
plain="$CPU_BEST"
best_of "dump --filter (every record passes)" "$CLI" dump "$TABLE" --filter "$ALL"
all="$CPU_BEST"
best_of "dump --filter (a tenth passes)" "$CLI" dump "$TABLE" --filter "$TENTH"
tenth="$CPU_BEST"

share() { awk "BEGIN{printf \"%.0f%%\", 100 * $1 / $2}"; }
echo
echo "filter \"$ALL\": $(share "$plain" "$all") of plain dump speed (goal >= 60%)"
echo "filter \"$TENTH\": $(share "$plain" "$tenth") of plain dump speed"
