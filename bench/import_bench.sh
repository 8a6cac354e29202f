#!/usr/bin/env bash
# Import benchmark. Generates a table of 1,000,000 records and copies it into
# a throwaway local PostgreSQL with `varkelo-cli import` in each mode and, in
# the same run, with `pgdbf FILE | psql` and `ogr2ogr -f PostgreSQL`; prints
# the times and the ratios.
#
# The server keeps PostgreSQL's default durability (fsync on, synchronous
# commit), as a real server does: the exact mode's cost is one flushed commit
# per record, which is what the batch mode saves. At a few milliseconds per
# flush a million exact commits take hours, so the exact mode runs on the
# first EXACT_RECORDS records (default 20,000) and its rate is compared;
# EXACT_RECORDS=1000000 runs it whole.
#
# Every measurement is taken ROUNDS times (default 3), the rounds interleaved,
# and the best time counts, so that a burst of other work on the machine
# does not decide a ratio. Each time covers the tool's own command only:
# dropping the table before it and making the table copy_same loads into
# are not counted.
#
# Usage: bench/import_bench.sh [RECORDS]
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-1000000}
rounds=${ROUNDS:-3}
exact_records=${EXACT_RECORDS:-20000}
[ "$exact_records" -le "$records" ] || exact_records=$records

missing=()
command -v pgdbf >/dev/null || missing+=(pgdbf)
command -v ogr2ogr >/dev/null || missing+=(gdal-bin)
command -v psql >/dev/null || missing+=(postgresql-client)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

build=build/bench-import
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARKELO_BUILD_APP=OFF \
  -DVARKELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target varkelo-cli | grep -v '^\[' || true
[ -x "$build/src/cli/varkelo-cli" ]
cli=$build/src/cli/varkelo-cli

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

table=$work/clienti.dbf
python3 bench/make_table.py "$table" "$records"
prefix=$work/prefix.dbf
python3 bench/make_table.py "$prefix" "$exact_records"
# The profile leaves the password to libpq (PGPASSWORD), so it is written nowhere.
(
  umask 077
  printf 'descr,host,port,user,pass,database,dbtype\nbench,127.0.0.1,%s,varkelo,,bench,postgresql\n' \
    "$port" >"$work/servers.csv"
)

declare -A seconds
# timed NAME ROWS SETUP COMMAND...: drops the table NAME, runs SETUP (or
# nothing for "-"), then times COMMAND, checks that the table got ROWS rows,
# keeps the best time. Only COMMAND is timed, so that no tool pays for the
# bookkeeping of another.
timed() {
  local name=$1 expected=$2 setup=$3 start end rows took
  shift 3
  psql -q -c "drop table if exists $name" 2>/dev/null
  [ "$setup" = - ] || "$setup"
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  rows=$(psql -Atq -c "select count(*) from $name")
  [ "$rows" = "$expected" ] || {
    echo "$name: $rows rows instead of $expected" >&2
    exit 1
  }
  took=$(python3 -c "print(f'{$end - $start:.2f}')")
  if [ -z "${seconds[$name]:-}" ] || python3 -c "import sys; sys.exit(not $took < ${seconds[$name]})"; then
    seconds[$name]=$took
  fi
}

# The C locale's text forms (ISO dates, "." decimals) suit typed columns too.
import() {
  LC_ALL=C "$cli" import "$1" --table "$2" --servers "$work/servers.csv" --mode "$2" >/dev/null
}
# The copy mode into the table pgdbf makes (no key, typed columns), made beforehand.
pgdbf -s cp1252 "$prefix" >"$work/prefix.sql"
same_table=$(grep -m1 '^CREATE TABLE' "$work/prefix.sql" | sed 's/^CREATE TABLE [^ ]*/CREATE TABLE copy_same/')
make_same_table() {
  psql -q -c "$same_table"
}
import_same() {
  LC_ALL=C "$cli" import "$table" --table copy_same --no-create --servers "$work/servers.csv" \
    --mode copy >/dev/null
}
# pgdbf names its table after the file and drops and creates it itself.
ln "$table" "$work/pgdbf.dbf"
pgdbf_import() {
  pgdbf -s cp1252 "$work/pgdbf.dbf" |
    PGOPTIONS="-c client_min_messages=warning" psql -q -v ON_ERROR_STOP=1 >/dev/null
}

for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  timed copy "$records" - import "$table" copy
  timed pgdbf "$records" - pgdbf_import
  timed copy_same "$records" make_same_table import_same
  timed ogr2ogr "$records" - ogr2ogr -f PostgreSQL PG:dbname=bench "$table" -nln ogr2ogr
  timed batch "$records" - import "$table" batch
  timed exact "$exact_records" - import "$prefix" exact
done

echo
for name in copy copy_same batch exact pgdbf ogr2ogr; do
  count=$records
  [ "$name" = exact ] && count=$exact_records
  printf '%-9s %9s records %9s s %9.0f records/s\n' "$name" "$count" "${seconds[$name]}" \
    "$(python3 -c "print($count / max(${seconds[$name]}, 0.01))")"
done
ratio() { python3 -c "print(f'{$1:.1f}')"; }
echo
echo "copy  vs pgdbf | psql: $(ratio "${seconds[pgdbf]} / ${seconds[copy]}")x faster" \
  "($(ratio "${seconds[pgdbf]} / ${seconds[copy_same]}")x into the same keyless table)"
echo "copy  vs ogr2ogr:      $(ratio "${seconds[ogr2ogr]} / ${seconds[copy]}")x faster"
echo "batch vs exact:        $(ratio "(${seconds[exact]} / $exact_records) / (${seconds[batch]} / $records)")x faster per record"
