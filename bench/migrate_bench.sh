#!/usr/bin/env bash
# Migration benchmark. Generates a folder of 16 tables of 10,000 to 400,000
# records (bench/make_migrate_tables.py; every fourth one a dBase IV table
# with a memo) and moves it into a throwaway local PostgreSQL twice in the
# same run: with `varkelo-cli migrate --jobs 2` (load, keys, verification)
# and with `varkelo-cli import --mode copy --typed` table after table (load
# and key only). Prints both times and their ratio, the share of the
# migration's table time spent verifying (from its JSON report), and the
# peak memory of a migration of the smallest table alone, of the largest
# alone, and of the whole folder.
#
# Goals: the migration at least 1.6 times as fast as the imports on 2
# cores; verification at most 15% of the time; peak memory flat in the
# tables' size.
#
# The server keeps PostgreSQL's default durability, as a real server does.
# Every measurement is taken ROUNDS times (default 2), the rounds
# interleaved, and the best time counts; each time covers the command only
# (dropping the tables before it is not counted).
#
# Usage: bench/migrate_bench.sh [SMALLEST LARGEST]   (default 10000 400000)
set -euo pipefail
cd "$(dirname "$0")/.."
smallest=${1:-10000}
largest=${2:-400000}
rounds=${ROUNDS:-2}
tables=16

source bench/common.sh
missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v psql >/dev/null || missing+=(postgresql-client)
bench_install "${missing[@]}"

build=build/bench-migrate
bench_build "$build" varkelo-cli
[ -x "$build/src/cli/varkelo-cli" ]
cli=$(realpath "$build/src/cli/varkelo-cli")

source scripts/pg-cluster.sh
work=$(mktemp -d /tmp/varkelo-bench.XXXXXX)
chmod 755 "$work"
password=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
port=$(pg_free_port)
trap 'pg_cluster_stop "$work/pg"; rm -rf "$work"' EXIT
pg_cluster_init "$work/pg" "$password"
pg_as_owner "$(pg_bin)/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $work/pg" start >/dev/null
export PGHOST=127.0.0.1 PGPORT=$port PGUSER=varkelo PGPASSWORD=$password PGDATABASE=bench
psql -q -d postgres -c 'create database bench' >/dev/null

folder=$work/tables
mkdir "$folder"
python3 bench/make_migrate_tables.py "$folder" "$tables" "$smallest" "$largest" >"$work/tables.txt"
names=$(cut -d' ' -f1 "$work/tables.txt")
total=$(awk '{ sum += $2 } END { print sum }' "$work/tables.txt")
smallest_name=$(head -n 1 "$work/tables.txt" | cut -d' ' -f1)
largest_name=$(tail -n 1 "$work/tables.txt" | cut -d' ' -f1)
cat "$folder"/* >/dev/null # read from the page cache in every run
# The profile leaves the password to libpq (PGPASSWORD), so it is written nowhere.
(
  umask 077
  printf 'descr,host,port,user,pass,database,dbtype\nbench,127.0.0.1,%s,varkelo,,bench,postgresql\n' \
    "$port" >"$work/servers.csv"
)

drop_all() {
  local statements="drop table if exists varkelo_migration" table
  for table in $names; do statements+="; drop table if exists $table"; done
  psql -q -c "$statements" 2>/dev/null
}

check_rows() {
  local rows table
  rows=$(psql -Atq -c "select sum(n) from ($(for table in $names; do
    printf 'select count(*) as n from %s union all ' "$table"
  done) select 0) counts")
  [ "$rows" = "$total" ] || {
    echo "$rows rows on the server instead of $total" >&2
    exit 1
  }
}

declare -A seconds
# timed NAME COMMAND...: drops every table, times COMMAND, checks the rows,
# keeps the best time.
timed() {
  local name=$1 start end took
  shift
  drop_all
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  check_rows
  took=$(python3 -c "print(f'{$end - $start:.2f}')")
  if [ -z "${seconds[$name]:-}" ] || python3 -c "import sys; sys.exit(not $took < ${seconds[$name]})"; then
    seconds[$name]=$took
    [ "$name" != migrate ] || cp "$work/report.json" "$work/best.json"
  fi
}

# The C locale's text forms (ISO dates, "." decimals) suit typed columns.
migrate() {
  LC_ALL=C "$cli" migrate "$folder" --servers "$work/servers.csv" --jobs 2 \
    --report "$work/report.json" >/dev/null
}
imports() {
  local table
  for table in $names; do
    LC_ALL=C "$cli" import "$folder/$table.dbf" --table "$table" --servers "$work/servers.csv" \
      --mode copy --typed >/dev/null
  done
}

for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  timed migrate migrate
  timed imports imports
done

# peak SOURCE: the migration's peak resident memory (KiB) moving SOURCE.
peak() {
  drop_all
  LC_ALL=C /usr/bin/time -f %M -o "$work/peak.txt" "$cli" migrate "$1" \
    --servers "$work/servers.csv" --jobs 2 >/dev/null
  cat "$work/peak.txt"
}
small_peak=$(peak "$folder/$smallest_name.dbf")
large_peak=$(peak "$folder/$largest_name.dbf")
whole_peak=$(peak "$folder")

echo
printf '%s tables, %s records (%s to %s each)\n' "$tables" "$total" "$smallest" "$largest"
printf '%-32s %8s s %9.0f records/s\n' "migrate --jobs 2 (verified)" "${seconds[migrate]}" \
  "$(python3 -c "print($total / max(${seconds[migrate]}, 0.01))")"
printf '%-32s %8s s %9.0f records/s\n' "import --mode copy, one by one" "${seconds[imports]}" \
  "$(python3 -c "print($total / max(${seconds[imports]}, 0.01))")"
echo
echo "migrate vs sequential imports: $(python3 -c "print(f'{${seconds[imports]} / ${seconds[migrate]}:.2f}')")x faster (goal: 1.6x)"
python3 - "$work/best.json" <<'EOF'
import json, sys
report = json.load(open(sys.argv[1]))
tables = report["tables"]
whole = sum(t["seconds"] for t in tables)
load = sum(t["load_seconds"] for t in tables)
verify = sum(t["verify_seconds"] for t in tables)
print(f"table time: {whole:.2f} s, of which load {load:.2f} s ({100 * load / whole:.0f}%),"
      f" verification {verify:.2f} s ({100 * verify / whole:.0f}%, goal: at most 15%),"
      f" keys and indexes {whole - load - verify:.2f} s")
EOF
echo "peak memory: ${small_peak} KiB ($smallest records), ${large_peak} KiB ($largest records)," \
  "${whole_peak} KiB (the whole folder)"
