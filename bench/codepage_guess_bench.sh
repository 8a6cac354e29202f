#!/usr/bin/env bash
# What reading a table that names no code page (language byte 0, no .cpg)
# costs, now that its text is checked for UTF-8 at the open: `info` (the
# open alone) and `dump` (the open and one pass over the records) on the
# dump benchmark's 12-field table written four ways:
#   - language byte 0x57, cp1252 text: no check (the baseline);
#   - language byte 0, cp1252 text: the check stops at the first accent;
#   - language byte 0, ASCII text: the check reads the whole table and
#     finds nothing to guess (the worst case);
#   - language byte 0, UTF-8 text: the check reads the whole table and the
#     text is read as UTF-8.
# Prints processor time per run and each variant's cost over the baseline.
#
#   bench/codepage_guess_bench.sh [RECORDS]      (default 1000000)
#
# Builds varkelo-cli in Release in build-bench-dump/ (BUILD_DIR to change), or
# times the one CLI names.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RECORDS="${1:-1000000}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench-dump}"
RUNS="${RUNS:-3}"
PYTHON=/usr/bin/python3

source "$ROOT/bench/common.sh"
[ -x /usr/bin/time ] || bench_install time
if [ -z "${CLI:-}" ]; then
  bench_build "$BUILD_DIR" varkelo-cli
  CLI="$BUILD_DIR/src/cli/varkelo-cli"
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
VARIANTS=("0x57 cp1252" "0 cp1252" "0 ascii" "0 utf-8")
for variant in "${VARIANTS[@]}"; do
  read -r language encoding <<<"$variant"
  "$PYTHON" "$ROOT/bench/make_dump_table.py" "$WORK/$language-$encoding.dbf" "$RECORDS" \
    "$language" "$encoding"
done
cat "$WORK"/*.dbf >/dev/null  # read from the page cache in every run

# best_of COMMAND...: the least processor time (user + system) of RUNS runs into CPU_BEST.
best_of() {
  CPU_BEST=""
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%U %S" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/stderr"
    read -r user sys <"$WORK/time"
    cpu=$(awk "BEGIN{print $user + $sys}")
    if [ -z "$CPU_BEST" ] || awk "BEGIN{exit !($cpu < $CPU_BEST)}"; then CPU_BEST="$cpu"; fi
  done
}

echo "Table: $RECORDS records, 12 fields, $(stat -c %s "$WORK/0x57-cp1252.dbf") bytes; best of $RUNS runs"
printf '%-28s %10s %10s %12s %12s\n' "variant" "info s" "dump s" "info +s" "dump +%"
for variant in "${VARIANTS[@]}"; do
  read -r language encoding <<<"$variant"
  table="$WORK/$language-$encoding.dbf"
  best_of "$CLI" info "$table"
  info="$CPU_BEST"
  best_of "$CLI" dump "$table"
  dump="$CPU_BEST"
  if [ "$language" = 0x57 ]; then
    base_info="$info"
    base_dump="$dump"
  fi
  printf '%-28s %10.2f %10.2f %12.2f %11.1f%%\n' "language $language, $encoding" "$info" "$dump" \
    "$(awk "BEGIN{print $info - $base_info}")" \
    "$(awk "BEGIN{print ($dump - $base_dump) * 100 / ($base_dump > 0 ? $base_dump : 0.001)}")"
done
