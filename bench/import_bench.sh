#!/usr/bin/env bash
# Import benchmark. Generates a 13-field customer table of RECORDS records
# (bench/make_table.py) and copies it into a throwaway local PostgreSQL with
# `varkelo-cli import` in each mode and, in the same run, with its peers and
# the floor: `pgdbf FILE | psql`, `ogr2ogr -f PostgreSQL`, and the server's
# own COPY of ready-made text (the rows our copy mode sent, exported after its
# first run) into the same table, frozen, keyed after the load, and the same
# text in COPYs of 1000 records, one transaction each (the batch mode's
# floor). Then prints,
# for each goal, our figure, the peer's or the floor's, and the ratio:
#   1. copy: at least 1.5 times as fast as pgdbf | psql, within 1.2 times the floor
#   2. batch: at least 0.8 times the speed of copy
#   3. typed copy: within 1.1 times the time of plain copy
#   4. dump: at least 2 times dbview (processor time, no server)
#   5. copy of a table with memos: within 1.3 times the same table whose
#      memo field is blank (bench/make_table.py memo | blank-memo)
# and the peak memory of our runs (goal: at most 64 MiB).
#
# The whole set runs twice on the same cluster: with the server's default
# durability (fsync on, synchronous commit), as a real server keeps it, and
# with fsync off, as the test command's server and the peers' own benchmark
# run. The exact mode's cost is one flushed commit per record, so it runs on
# the first EXACT_RECORDS records (default 20,000) and its rate is compared.
#
# Every measurement is taken ROUNDS times (default 3), the rounds interleaved,
# and the best time counts, so that a burst of other work on the machine does
# not decide a ratio; the load average is printed before and after. Each time
# covers the tool's own command only: dropping the table before it and making
# the tables loaded into are not counted.
#
# Usage: bench/import_bench.sh [RECORDS]   (BUILD_DIR: where to build, in Release)
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-1000000}
rounds=${ROUNDS:-3}
exact_records=${EXACT_RECORDS:-20000}
[ "$exact_records" -le "$records" ] || exact_records=$records

source bench/common.sh
missing=()
command -v pgdbf >/dev/null || missing+=(pgdbf)
command -v ogr2ogr >/dev/null || missing+=(gdal-bin)
command -v psql >/dev/null || missing+=(postgresql-client)
command -v dbview >/dev/null || missing+=(dbview)
[ -x /usr/bin/time ] || missing+=(time)
bench_install "${missing[@]}"

build=${BUILD_DIR:-build/bench-import}
bench_build "$build" varkelo-cli
[ -x "$build/src/cli/varkelo-cli" ]
cli=$build/src/cli/varkelo-cli

source scripts/pg-cluster.sh
work=$(mktemp -d /tmp/varkelo-bench.XXXXXX)
chmod 755 "$work"
password=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
port=$(pg_free_port)
trap 'pg_cluster_stop "$work/pg"; rm -rf "$work"' EXIT
pg_cluster_init "$work/pg" "$password"
export PGHOST=127.0.0.1 PGPORT=$port PGUSER=varkelo PGPASSWORD=$password PGDATABASE=bench
# start_server FSYNC: the cluster with fsync on or off, everything else as initdb left it.
start_server() {
  pg_cluster_stop "$work/pg"
  pg_as_owner "$(pg_bin)/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $work/pg -c fsync=$1" start >/dev/null
}

table=$work/clienti.dbf
python3 bench/make_table.py "$table" "$records"
prefix=$work/prefix.dbf
python3 bench/make_table.py "$prefix" "$exact_records"
memo=$work/memo.dbf
python3 bench/make_table.py "$memo" "$records" memo
blank=$work/blank.dbf
python3 bench/make_table.py "$blank" "$records" blank-memo
# The profile leaves the password to libpq (PGPASSWORD), so it is written nowhere.
(
  umask 077
  printf 'descr,host,port,user,pass,database,dbtype\nbench,127.0.0.1,%s,varkelo,,bench,postgresql\n' \
    "$port" >"$work/servers.csv"
)

declare -A seconds peak
# keep NAME SECONDS: the best time of NAME.
keep() {
  if [ -z "${seconds[$1]:-}" ] || python3 -c "import sys; sys.exit(not $2 < ${seconds[$1]})"; then
    seconds[$1]=$2
  fi
}
# timed NAME ROWS SETUP COMMAND...: drops the table NAME, runs SETUP (or
# nothing for "-"), then times COMMAND, checks that the table got ROWS rows,
# keeps the best time and, for our runs, the highest peak memory. Only
# COMMAND is timed, so that no tool pays for the bookkeeping of another.
timed() {
  local name=$1 expected=$2 setup=$3 rows start end kb=0
  shift 3
  psql -q -c "drop table if exists $name" 2>/dev/null
  [ "$setup" = - ] || "$setup"
  rm -f "$work/peak"
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  rows=$(psql -Atq -c "select count(*) from $name")
  [ "$rows" = "$expected" ] || {
    echo "$name: $rows rows instead of $expected" >&2
    exit 1
  }
  keep "$name" "$(python3 -c "print(f'{$end - $start:.2f}')")"
  [ -f "$work/peak" ] && kb=$(cat "$work/peak")
  [ "${peak[$name]:-0}" -ge "$kb" ] || peak[$name]=$kb
}
# cpu NAME COMMAND...: processor time (user + system) of COMMAND, its output
# dropped; the best counts.
cpu() {
  local name=$1 user sys
  shift
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null
  read -r user sys <"$work/time"
  keep "$name" "$(python3 -c "print(f'{$user + $sys:.2f}')")"
}

# The C locale's text forms (ISO dates, "." decimals) suit typed columns too.
# The peak memory goes to $work/peak.
import() {
  LC_ALL=C /usr/bin/time -f "%M" -o "$work/peak" "$cli" import "$1" --table "$2" \
    --servers "$work/servers.csv" --mode "$3" "${@:4}" >/dev/null
}
# The copy mode into the table pgdbf makes (no key, typed columns), made beforehand.
pgdbf -s cp1252 "$prefix" >"$work/prefix.sql"
same_table=$(grep -m1 '^CREATE TABLE' "$work/prefix.sql" | sed 's/^CREATE TABLE [^ ]*/CREATE TABLE copy_same/')
make_same_table() {
  psql -q -c "$same_table"
}
# pgdbf names its table after the file and drops and creates it itself.
ln "$table" "$work/pgdbf.dbf"
pgdbf_import() {
  pgdbf -s cp1252 "$work/pgdbf.dbf" |
    PGOPTIONS="-c client_min_messages=warning" psql -q -v ON_ERROR_STOP=1 >/dev/null
}
# The batch floor: the same rows, ready, in COPYs of 1000 (each its own
# transaction, as the batch mode sends them) into the table the batch mode
# creates, keyed from the start; the chunks are cut once per set.
batch_floor_table() {
  psql -q -c "create table batch_floor (idkey serial primary key, $batch_columns)"
}
batch_floor_import() {
  psql -q -v ON_ERROR_STOP=1 -f "$work/chunks.sql"
}
# The floor: what the copy mode asks of the server, with the text ready.
floor_import() {
  psql -q -v ON_ERROR_STOP=1 <<EOF
begin;
create table floor (like copy);
\copy floor from '$work/ready.txt' with (freeze)
set local maintenance_work_mem = '102400kB';
alter table floor add primary key (idkey);
commit;
EOF
}

ratio() { python3 -c "print(f'{$1:.2f}')"; }
# line WHAT OURS OTHER RATIO GOAL
line() { printf '%-40s %8s s %8s s %7sx   %s\n' "$@"; }

run_set() {
  local setting=$1
  seconds=()
  peak=()
  start_server "$setting"
  psql -q -d postgres -c 'drop database if exists bench' -c 'create database bench' >/dev/null
  import "$table" copy copy
  psql -q -c "\\copy copy to '$work/ready.txt'"
  rm -rf "$work/chunks"
  mkdir "$work/chunks"
  cut -f2- "$work/ready.txt" | split -l 1000 -d -a 6 - "$work/chunks/c"
  local columns
  columns=$(psql -Atq -c "select string_agg(attname, ', ' order by attnum) from pg_attribute \
    where attrelid = 'copy'::regclass and attnum > 1")
  batch_columns=$(psql -Atq -c "select string_agg(attname || ' ' || \
    format_type(atttypid, atttypmod), ', ' order by attnum) from pg_attribute \
    where attrelid = 'copy'::regclass and attnum > 1")
  for chunk in "$work"/chunks/c*; do
    echo "\\copy batch_floor ($columns) from '$chunk'"
  done >"$work/chunks.sql"
  local load_before
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  for round in $(seq "$rounds"); do
    echo "fsync $setting: round $round of $rounds" >&2
    timed copy "$records" - import "$table" copy copy
    timed pgdbf "$records" - pgdbf_import
    timed floor "$records" - floor_import
    timed batch "$records" - import "$table" batch batch
    timed batch_floor "$records" batch_floor_table batch_floor_import
    timed typed "$records" - import "$table" typed copy --typed
    timed memo "$records" - import "$memo" memo copy
    timed blank "$records" - import "$blank" blank copy
    timed copy_same "$records" make_same_table import "$table" copy_same copy --no-create
    timed ogr2ogr "$records" - ogr2ogr -f PostgreSQL PG:dbname=bench "$table" -nln ogr2ogr
    timed exact "$exact_records" - import "$prefix" exact exact
    cpu dump env LC_ALL=C "$cli" dump "$table"
    cpu dbview dbview -b "$table"
  done
  echo
  echo "Server: PostgreSQL $(psql -Atq -c 'show server_version' | cut -d' ' -f1) on loopback," \
    "fsync $(psql -Atq -c 'show fsync'), synchronous_commit" \
    "$(psql -Atq -c 'show synchronous_commit'), other settings as initdb leaves them."
  echo "Table: $records records, 13 fields, $(stat -c %s "$table") bytes; best of $rounds" \
    "rounds; load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after."
  echo
  for name in copy copy_same floor batch batch_floor typed memo blank exact pgdbf ogr2ogr; do
    local count=$records
    [ "$name" = exact ] && count=$exact_records
    printf '%-10s %9s records %7s s %9.0f records/s\n' "$name" "$count" "${seconds[$name]}" \
      "$(python3 -c "print($count / max(${seconds[$name]}, 0.01))")"
  done
  printf '%-10s %9s records %7s s cpu, dbview %s s cpu\n' dump "$records" "${seconds[dump]}" \
    "${seconds[dbview]}"
  echo
  printf '%-40s %10s %10s %8s   %s\n' "" ours other ratio goal
  line "1. copy vs pgdbf | psql (speed)" "${seconds[copy]}" "${seconds[pgdbf]}" \
    "$(ratio "${seconds[pgdbf]} / ${seconds[copy]}")" ">= 1.5"
  line "1. copy vs server COPY floor (time)" "${seconds[copy]}" "${seconds[floor]}" \
    "$(ratio "${seconds[copy]} / ${seconds[floor]}")" "<= 1.2"
  line "2. batch vs copy (speed)" "${seconds[batch]}" "${seconds[copy]}" \
    "$(ratio "${seconds[copy]} / ${seconds[batch]}")" ">= 0.8"
  line "2. batch vs its floor (time)" "${seconds[batch]}" "${seconds[batch_floor]}" \
    "$(ratio "${seconds[batch]} / ${seconds[batch_floor]}")" ""
  line "3. typed copy vs plain copy (time)" "${seconds[typed]}" "${seconds[copy]}" \
    "$(ratio "${seconds[typed]} / ${seconds[copy]}")" "<= 1.1"
  line "4. dump vs dbview -b (cpu, speed)" "${seconds[dump]}" "${seconds[dbview]}" \
    "$(ratio "${seconds[dbview]} / ${seconds[dump]}")" ">= 2"
  line "5. copy with memos vs memos blank (time)" "${seconds[memo]}" "${seconds[blank]}" \
    "$(ratio "${seconds[memo]} / ${seconds[blank]}")" "<= 1.3"
  line "   copy vs ogr2ogr (speed)" "${seconds[copy]}" "${seconds[ogr2ogr]}" \
    "$(ratio "${seconds[ogr2ogr]} / ${seconds[copy]}")" ""
  line "   batch vs exact (speed per record)" "${seconds[batch]}" "${seconds[exact]}" \
    "$(ratio "(${seconds[exact]} / $exact_records) / (${seconds[batch]} / $records)")" ""
  echo
  echo "Peak memory (goal <= 65536 KB): copy ${peak[copy]} KB, batch ${peak[batch]} KB," \
    "typed ${peak[typed]} KB, memos ${peak[memo]} KB"
  echo
}

run_set on
run_set off
