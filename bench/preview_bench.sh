#!/usr/bin/env bash
# Preview benchmark of the wizard window: generated tables of 1,000,000 and
# 10,000,000 records (bench/make_table.py, kept in $VARKELO_BENCH_DATA,
# default /tmp/varkelo-bench-data, since the larger one takes 2.2 GB and a
# while to write) are chosen on the Sorgente page of the window (offscreen),
# then the grid jumps to the last row. Goals: preview shown in under 0.5 s,
# the jump in under 50 ms, peak memory flat in the table's size.
#
# Usage: bench/preview_bench.sh [RECORDS...]
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 10000000)
data=${VARKELO_BENCH_DATA:-/tmp/varkelo-bench-data}
mkdir -p "$data"

cmake --preset bench >/dev/null
cmake --build --preset bench --target varkelo-preview-bench | grep -v '^\[' || true
bench=build/bench/bench/varkelo-preview-bench

for records in "${sizes[@]}"; do
  table=$data/preview_$records.dbf
  if [ ! -f "$table" ]; then
    echo "Writing $table" >&2
    python3 bench/make_table.py "$table.part" "$records"
    mv "$table.part" "$table"
  fi
  # The window opens its table for writing (the header is brought up to
  # date), as the wizard does; the benchmark's own copy takes that.
  echo "== $records records"
  # A first run reads the file into the page cache; the second is measured.
  QT_QPA_PLATFORM=offscreen "$bench" "$table" >/dev/null
  QT_QPA_PLATFORM=offscreen "$bench" "$table"
done
