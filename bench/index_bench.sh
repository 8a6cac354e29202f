#!/usr/bin/env bash
# Index upkeep, index building and walking in key order, on a dBase table of
# RECORDS records (default 1,000,000) with three production index tags
# (NAME, QTY, DAY), against the same work without them:
#   1. appending 10,000 records and updating 10,000 in place through the
#      table dataset (bench/edit_bench.cpp) with the three tags kept current,
#      against the same table without an index. Goal: at most 3x;
#   2. `index create` of one tag (NAME), against GNU sort sorting the same
#      keys in memory (one thread). Goal: at most 2x;
#   3. `dump --order NAME`, against the plain dump. Goal: at most 2x;
#   4. `index rebuild` of the three tags, and `index check` (exit 0).
# Wall-clock seconds, the best of ROUNDS (default 3) for 1 and 3.
#
#   bench/index_bench.sh [RECORDS]
#
# Builds in Release in build/bench (BUILD_DIR to change; SKIP_BUILD=1 to use
# the build there as it is).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RECORDS="${1:-1000000}"
ROUNDS="${ROUNDS:-3}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build/bench}"

source "$ROOT/bench/common.sh"
if [ -z "${SKIP_BUILD:-}" ]; then
  bench_build "$BUILD_DIR" edit_bench -DVARKELO_BUILD_BENCH=ON
  bench_build "$BUILD_DIR" varkelo-cli -DVARKELO_BUILD_BENCH=ON
fi
CLI="$BUILD_DIR/src/cli/varkelo-cli"
EDIT="$BUILD_DIR/bench/edit_bench"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
best() {
  local best="" t
  for _ in $(seq "$ROUNDS"); do
    t=$(seconds "$@")
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

python3 "$ROOT/bench/make_edit_table.py" "$WORK/base.dbf"
"$EDIT" "$WORK/base.dbf" "$RECORDS" 0 >/dev/null
echo "dBase table of $RECORDS records, 5 fields"

cp "$WORK/base.dbf" "$WORK/indexed.dbf"
create_name=$(seconds "$CLI" index create "$WORK/indexed.dbf" NAME --key NAME)
"$CLI" index create "$WORK/indexed.dbf" QTY --key QTY >/dev/null
"$CLI" index create "$WORK/indexed.dbf" DAY --key DAY --descending >/dev/null
"$CLI" dump "$WORK/base.dbf" --format csv | tail -n +2 | cut -d, -f1 >"$WORK/names.txt"
sort_names=$(best env LC_ALL=C sort --parallel=1 -S 1G -o "$WORK/sorted.txt" "$WORK/names.txt")
echo "index create NAME:  ${create_name} s; sort of the keys ${sort_names} s:" \
  "$(ratio "$create_name" "$sort_names")x (goal <= 2x)"

plain_dump=$(best "$CLI" dump "$WORK/indexed.dbf" --format csv)
order_dump=$(best "$CLI" dump "$WORK/indexed.dbf" --format csv --order NAME)
echo "dump --order NAME:  ${order_dump} s; plain dump ${plain_dump} s:" \
  "$(ratio "$order_dump" "$plain_dump")x (goal <= 2x)"

edits() {
  local table=$1 best="" t
  for round in $(seq "$ROUNDS"); do
    cp "$WORK/$table.dbf" "$WORK/run.dbf"
    [ -f "$WORK/$table.mdx" ] && cp "$WORK/$table.mdx" "$WORK/run.mdx"
    t=$(seconds "$EDIT" "$WORK/run.dbf" 10000 10000)
    rm -f "$WORK/run.dbf" "$WORK/run.mdx"
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}
plain_edits=$(edits base)
indexed_edits=$(edits indexed)
echo "10,000 appends and 10,000 updates: ${indexed_edits} s with three tags; ${plain_edits} s" \
  "without: $(ratio "$indexed_edits" "$plain_edits")x (goal <= 3x)"

rebuild=$(seconds "$CLI" index rebuild "$WORK/indexed.dbf")
echo "index rebuild (three tags): ${rebuild} s"
"$CLI" index check "$WORK/indexed.dbf"
