#!/usr/bin/env bash
# Migration dialog benchmark. Generates the migration benchmark's folder of
# 16 tables of 10,000 to 400,000 records (bench/make_migrate_tables.py) and
# moves it into a throwaway local PostgreSQL twice in the same run: with
# `varkelo-cli migrate --jobs 2` and with the window's "Migra database…"
# dialog driven through its widgets on the offscreen platform, "Tabelle in
# parallelo" at 2. Prints both times and their ratio (goal: the dialog
# within 1.2x of the command), and the dialog's peak memory moving a folder
# of the smallest table alone, of the largest alone and the whole folder
# (goal: flat in the tables' size).
#
# The server is the test cluster's (fsync off), so that the figures measure
# the programs rather than the disk. Every measurement is taken ROUNDS times
# (default 2), the rounds interleaved, and the best time counts; the
# command's time is its whole process, the dialog's from "Avvia" to the end.
#
# Usage: bench/migration_dialog_bench.sh [SMALLEST LARGEST]   (default 10000 400000)
set -euo pipefail
cd "$(dirname "$0")/.."
smallest=${1:-10000}
largest=${2:-400000}
rounds=${ROUNDS:-2}
tables=16

scripts/install-deps postgresql-client
cmake --preset bench >/dev/null
cmake --build --preset bench --target varkelo-migration-dialog-bench varkelo-cli |
  grep -v '^\[' || true
bench=build/bench/bench/varkelo-migration-dialog-bench
cli=build/bench/src/cli/varkelo-cli

source scripts/pg-cluster.sh
work=$(mktemp -d /tmp/varkelo-dialog-bench.XXXXXX)
chmod 755 "$work"
password=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
port=$(pg_free_port)
trap 'pg_cluster_stop "$work/pg"; rm -rf "$work"' EXIT
pg_cluster_init "$work/pg" "$password"
pg_cluster_start "$work/pg" "$port"
export PGHOST=127.0.0.1 PGPORT=$port PGUSER=varkelo PGPASSWORD=$password PGDATABASE=bench
psql -q -d postgres -c 'create database bench' >/dev/null

folder=$work/tables
mkdir "$folder"
python3 bench/make_migrate_tables.py "$folder" "$tables" "$smallest" "$largest" >"$work/tables.txt"
names=$(cut -d' ' -f1 "$work/tables.txt")
total=$(awk '{ sum += $2 } END { print sum }' "$work/tables.txt")
# Folders of the smallest and of the largest table alone, memo files with them.
for end in smallest largest; do
  name=$( ([ $end = smallest ] && head -n 1 || tail -n 1) <"$work/tables.txt" | cut -d' ' -f1)
  mkdir "$work/$end"
  ln -s "$folder/$name".* "$work/$end/"
done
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
# timed NAME COMMAND...: drops every table, times COMMAND (the dialog reports
# its own run time), checks the rows, keeps the best time.
timed() {
  local name=$1 start end took output
  shift
  drop_all
  start=$(date +%s.%N)
  output=$("$@")
  end=$(date +%s.%N)
  check_rows
  took=$(sed -n 's/^seconds //p' <<<"$output")
  [ -n "$took" ] || took=$(python3 -c "print(f'{$end - $start:.3f}')")
  if [ -z "${seconds[$name]:-}" ] || python3 -c "import sys; sys.exit(not $took < ${seconds[$name]})"; then
    seconds[$name]=$took
  fi
}

# The C locale's text forms (ISO dates, "." decimals) suit typed columns.
cli_migrate() {
  LC_ALL=C "$cli" migrate "$folder" --servers "$work/servers.csv" --jobs 2 >/dev/null
}
dialog_migrate() {
  LC_ALL=C QT_QPA_PLATFORM=offscreen "$bench" "$work/servers.csv" "$1" 2 2>/dev/null
}

echo "load before: $(uptime)"
for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  timed cli cli_migrate
  timed dialog dialog_migrate "$folder"
done

# peak FOLDER: the dialog's peak resident memory moving FOLDER.
peak() {
  drop_all
  dialog_migrate "$1" | sed -n 's/^peak RSS //p'
}
small_peak=$(peak "$work/smallest")
large_peak=$(peak "$work/largest")
whole_peak=$(peak "$folder")

echo
printf '%s tables, %s records (%s to %s each)\n' "$tables" "$total" "$smallest" "$largest"
for name in cli dialog; do
  printf '%-34s %8s s %9.0f records/s\n' \
    "$([ $name = cli ] && echo 'varkelo-cli migrate --jobs 2' || echo 'dialog, 2 tables in parallel')" \
    "${seconds[$name]}" "$(python3 -c "print($total / max(${seconds[$name]}, 0.01))")"
done
echo "dialog vs varkelo-cli migrate: $(python3 -c "print(f'{${seconds[dialog]} / ${seconds[cli]}:.2f}')")x the time (goal: within 1.2x)"
echo "dialog's peak memory: $small_peak ($smallest records), $large_peak ($largest records)," \
  "$whole_peak (the whole folder)"
echo "load after: $(uptime)"
