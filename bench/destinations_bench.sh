#!/usr/bin/env bash
# MariaDB and SQLite benchmark. Generates the 13-field customer table of
# RECORDS records (bench/make_table.py) and copies it with
# `varkelo-cli import --mode copy` into a throwaway local MariaDB server and
# into a SQLite file, and in the same run with their peers and floors:
#   1. MariaDB copy: at least 3 times as fast as dbf2mysql;
#   2. MariaDB copy: within 1.3 times LOAD DATA LOCAL INFILE of the same rows
#      as ready-made text (exported from our table) into the same table;
#   3. SQLite copy: within 1.3 times the sqlite3 shell's .import of the same
#      table as CSV (`varkelo-cli dump --format csv`) into the same table;
#   4. SQLite copy: at least 2 times as fast as ogr2ogr -f SQLite;
# and the peak memory of our runs. Every measurement is taken ROUNDS times
# (default 3), interleaved, and the best counts; each time covers the tool's
# own command only.
#
# Usage: bench/destinations_bench.sh [RECORDS]   (BUILD_DIR: a build with varkelo-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-1000000}
rounds=${ROUNDS:-3}

source bench/common.sh
missing=()
command -v dbf2mysql >/dev/null || missing+=(dbf2mysql)
command -v ogr2ogr >/dev/null || missing+=(gdal-bin)
command -v sqlite3 >/dev/null || missing+=(sqlite3)
[ -x /usr/bin/time ] || missing+=(time)
bench_install "${missing[@]}"

build=${BUILD_DIR:-build/bench-import}
if [ -z "${BUILD_DIR:-}" ]; then
  bench_build "$build" varkelo-cli
fi
cli=$build/src/cli/varkelo-cli
[ -x "$cli" ]

source scripts/pg-cluster.sh
source scripts/mariadb-server.sh
work=$(mktemp -d /tmp/varkelo-bench.XXXXXX)
chmod 755 "$work"
password=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
port=$(pg_free_port)
trap 'maria_server_stop "$work/maria"; rm -rf "$work"' EXIT
maria_server_start "$work/maria" "$port" "$password" bench
socket=$work/maria/server.sock
sql() { mariadb --no-defaults --socket="$socket" -u root bench "$@"; }

table=$work/clienti.dbf
python3 bench/make_table.py "$table" "$records"
(
  umask 077
  printf 'descr,host,port,user,pass,database,dbtype\n' >"$work/servers.csv"
  printf 'maria,127.0.0.1,%s,varkelo,%s,bench,mariadb\n' "$port" "$password" >>"$work/servers.csv"
  printf 'lite,,0,,,%s,sqlite\n' "$work/bench.sqlite" >>"$work/servers.csv"
)

declare -A seconds peak
keep() {
  if [ -z "${seconds[$1]:-}" ] || python3 -c "import sys; sys.exit(not $2 < ${seconds[$1]})"; then
    seconds[$1]=$2
  fi
}
rows_of() {
  case $1 in
    maria) sql -N -e "select count(*) from $2" ;;
    *) sqlite3 "$3" "select count(*) from $2" ;;
  esac
}
# timed KIND NAME DB SETUP COMMAND...: drops the table NAME, runs SETUP (or
# nothing for "-"), times COMMAND, checks the rows and keeps the best time
# and, for our runs, the highest peak memory.
timed() {
  local kind=$1 name=$2 db=$3 setup=$4 rows start end kb=0
  shift 4
  if [ "$kind" = maria ]; then sql -e "drop table if exists $name"; else sqlite3 "$db" "drop table if exists $name"; fi
  [ "$setup" = - ] || "$setup"
  rm -f "$work/peak"
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  rows=$(rows_of "$kind" "$name" "$db")
  [ "$rows" = "$records" ] || {
    echo "$name: $rows rows instead of $records" >&2
    exit 1
  }
  keep "$name" "$(python3 -c "print(f'{$end - $start:.2f}')")"
  [ -f "$work/peak" ] && kb=$(cat "$work/peak")
  [ "${peak[$name]:-0}" -ge "$kb" ] || peak[$name]=$kb
}

import() {
  LC_ALL=C /usr/bin/time -f "%M" -o "$work/peak" "$cli" import "$table" --table "$1" \
    --servers "$work/servers.csv" --profile "$2" --mode copy >/dev/null
}
# dbf2mysql takes no port: the client library's default comes from the environment.
dbf2mysql_import() {
  MYSQL_TCP_PORT=$port dbf2mysql -h 127.0.0.1 -P "$password" -U varkelo -d bench -t peer -c \
    "$table" >/dev/null
}
maria_floor_table() { sql -e "create table maria_floor like copy_maria"; }
maria_floor_import() {
  mariadb --no-defaults --local-infile=1 --socket="$socket" -u root bench \
    -e "load data local infile '$work/ready.tsv' into table maria_floor ($maria_columns)"
}
lite_floor_table() { sqlite3 "$work/floor.sqlite" "$lite_script"; }
lite_floor_import() {
  sqlite3 "$work/floor.sqlite" ".import --csv --skip 1 $work/ready.csv lite_floor"
}
ogr_import() {
  rm -f "$work/ogr.sqlite"
  ogr2ogr -f SQLite "$work/ogr.sqlite" "$table" -nln ogr >/dev/null 2>&1
}

ratio() { python3 -c "print(f'{$1:.2f}')"; }
line() { printf '%-46s %8s s %8s s %7sx   %s\n' "$@"; }

# The ready-made rows, from our own loads.
import copy_maria maria
maria_columns=$(sql -N -e "select group_concat(column_name order by ordinal_position) from \
  information_schema.columns where table_schema = 'bench' and table_name = 'copy_maria' \
  and column_name <> 'idkey'")
sql -e "select $maria_columns into outfile '$work/ready.tsv' from copy_maria order by idkey"
LC_ALL=C "$cli" dump "$table" --format csv --text-forms >"$work/ready.csv"
lite_script=$(LC_ALL=C "$cli" script "$table" --table lite_floor --dbtype sqlite | grep -v '^--' |
  sed 's/idkey integer primary key,//')

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  timed maria copy_maria - - import copy_maria maria
  timed maria peer - - dbf2mysql_import
  timed maria maria_floor - maria_floor_table maria_floor_import
  timed lite copy_lite "$work/bench.sqlite" - import copy_lite lite
  rm -f "$work/floor.sqlite"
  timed lite lite_floor "$work/floor.sqlite" lite_floor_table lite_floor_import
  timed lite ogr "$work/ogr.sqlite" - ogr_import
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "records: $records, best of $rounds; load average $load_before, after $load_after"
line "goal" "ours" "other" "ratio" "target"
line "MariaDB copy vs dbf2mysql" "${seconds[copy_maria]}" "${seconds[peer]}" \
  "$(ratio "${seconds[peer]} / ${seconds[copy_maria]}")" ">= 3 (their time / ours)"
line "MariaDB copy vs LOAD DATA of ready text" "${seconds[copy_maria]}" "${seconds[maria_floor]}" \
  "$(ratio "${seconds[copy_maria]} / ${seconds[maria_floor]}")" "<= 1.3 (ours / theirs)"
line "SQLite copy vs sqlite3 .import of CSV" "${seconds[copy_lite]}" "${seconds[lite_floor]}" \
  "$(ratio "${seconds[copy_lite]} / ${seconds[lite_floor]}")" "<= 1.3 (ours / theirs)"
line "SQLite copy vs ogr2ogr -f SQLite" "${seconds[copy_lite]}" "${seconds[ogr]}" \
  "$(ratio "${seconds[ogr]} / ${seconds[copy_lite]}")" ">= 2 (their time / ours)"
echo "peak memory: MariaDB copy $((peak[copy_maria] / 1024)) MiB, SQLite copy $((peak[copy_lite] / 1024)) MiB"
