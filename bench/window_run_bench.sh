#!/usr/bin/env bash
# Window run benchmark. Generates tables (bench/make_table.py; default one of
# 100,000 records) and imports each into a throwaway local PostgreSQL three
# ways in one run: `varkelo-cli import --mode batch`, the wizard window driven
# through its widgets on the offscreen platform, and the same window under
# Xvfb with the accessibility bus on (at-spi2-core's bus started in a D-Bus
# session of its own, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). Prints records per
# second, the window's ratio to the command-line tool (goal: within 1.5x) and
# the window's peak memory, which should not grow with the table.
#
# The server is the test cluster's (fsync off), so that the figures measure
# the programs rather than the disk. Every measurement is taken ROUNDS times
# (default 3), the rounds interleaved, and the best time counts; the machine's
# load is printed before and after.
#
# STOP_AT=K stops each window run once it shows K records stored and resumes
# it with "Riprendi", and prints how long after that click the resumed run
# sent its first row (goal: within a second, wherever the stop was).
#
# WINDOW_BENCH=PROGRAM measures another build of the window's benchmark
# program, for instance one of an earlier version, against this CLI.
#
# Usage: bench/window_run_bench.sh [RECORDS...]
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)
rounds=${ROUNDS:-3}

scripts/install-deps at-spi2-core dbus postgresql-client
cmake --preset bench >/dev/null
cmake --build --preset bench --target varkelo-window-run-bench varkelo-cli | grep -v '^\[' || true
bench=${WINDOW_BENCH:-build/bench/bench/varkelo-window-run-bench}
cli=build/bench/src/cli/varkelo-cli

source scripts/pg-cluster.sh
work=$(mktemp -d /tmp/varkelo-window-bench.XXXXXX)
chmod 755 "$work"
password=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
port=$(pg_free_port)
trap 'pg_cluster_stop "$work/pg"; rm -rf "$work"' EXIT
pg_cluster_init "$work/pg" "$password"
pg_cluster_start "$work/pg" "$port"
export PGHOST=127.0.0.1 PGPORT=$port PGUSER=varkelo PGPASSWORD=$password PGDATABASE=bench
psql -q -d postgres -c 'create database bench' >/dev/null
# The profile leaves the password to libpq (PGPASSWORD), so it is written nowhere.
(
  umask 077
  printf 'descr,host,port,user,pass,database,dbtype\nbench,127.0.0.1,%s,varkelo,,bench,postgresql\n' \
    "$port" >"$work/servers.csv"
)

echo "load before: $(uptime)"
declare -A seconds peak resume
# measure NAME RECORDS COMMAND...: drops the destination table, times COMMAND
# (the window bench reports its own run time, without start-up), checks the
# rows, keeps the best time and the window's peak memory.
measure() {
  local name=$1 records=$2 start end took output rows
  shift 2
  psql -q -c "drop table if exists bench_window" 2>/dev/null
  start=$(date +%s.%N)
  output=$("$@")
  end=$(date +%s.%N)
  rows=$(psql -Atq -c "select count(*) from bench_window")
  [ "$rows" = "$records" ] || {
    echo "$name: $rows rows instead of $records" >&2
    exit 1
  }
  took=$(sed -n 's/^seconds //p' <<<"$output")
  [ -n "$took" ] || took=$(python3 -c "print(f'{$end - $start:.3f}')")
  if [ -n "$output" ]; then
    grep -q 'accessibility active' <<<"$output" || [ "$name" = offscreen ] || {
      echo "$name: the accessibility bridge was not active" >&2
      exit 1
    }
    peak[$name]=$(sed -n 's/^peak RSS //p' <<<"$output")
    [ -z "${STOP_AT:-}" ] || resume[$name]+="$(sed -n 's/^first resumed row \([0-9.]*\) s.*/\1/p' <<<"$output") "
  fi
  if [ -z "${seconds[$name]:-}" ] || python3 -c "import sys; sys.exit(not $took < ${seconds[$name]})"; then
    seconds[$name]=$took
  fi
}

cli_import() {
  "$cli" import "$1" --table bench_window --servers "$work/servers.csv" --mode batch >/dev/null
}
window_offscreen() {
  QT_QPA_PLATFORM=offscreen "$bench" "$work/servers.csv" "$1" bench_window ${STOP_AT:-} 2>/dev/null
}
# Qt's bridge waits for the accessibility bus to appear on the session bus,
# which a desktop session starts and a bare D-Bus session does not: asking
# for its address starts it.
window_accessible() {
  dbus-run-session -- sh -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null &&
      exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"' \
    sh "$bench" "$work/servers.csv" "$1" bench_window ${STOP_AT:-} 2>/dev/null
}

for records in "${sizes[@]}"; do
  table=$work/clienti_$records.dbf
  python3 bench/make_table.py "$table" "$records"
  seconds=()
  peak=()
  resume=()
  for round in $(seq "$rounds"); do
    echo "== $records records, round $round of $rounds" >&2
    measure cli "$records" cli_import "$table"
    measure offscreen "$records" window_offscreen "$table"
    measure accessible "$records" window_accessible "$table"
  done
  echo
  echo "== $records records"
  for name in cli offscreen accessible; do
    printf '%-11s %8s s %9.0f records/s %s\n' "$name" "${seconds[$name]}" \
      "$(python3 -c "print($records / max(${seconds[$name]}, 0.001))")" \
      "${peak[$name]:+peak RSS ${peak[$name]}}"
  done
  for name in offscreen accessible; do
    [ -z "${resume[$name]:-}" ] ||
      echo "window ($name) first row after Riprendi at record $STOP_AT: ${resume[$name]}(seconds, each round)"
  done
  for name in offscreen accessible; do
    echo "window ($name) vs varkelo-cli --mode batch:" \
      "$(python3 -c "print(f'{${seconds[$name]} / ${seconds[cli]}:.2f}')")x the time"
  done
done
echo
echo "load after: $(uptime)"
