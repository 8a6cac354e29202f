#!/usr/bin/env bash
# Cut-over benchmark. Writes a table of RECORDS records with a memo
# (bench/make_table.py) and migrates it into a throwaway local PostgreSQL;
# then, each round, changes 1% of its records in the file
# (bench/change_table.py: changed, flagged deleted or appended) and times
# `varkelo-cli migrate --sync`, then `migrate --verify` on the synced table,
# against moving the table again (`migrate --empty`). Prints the three
# times and the ratios, and the peak memory of a sync and of a verification
# of the table and of one a quarter its size.
#
# Goals: sync and verify each at most 0.3 times the time of moving the
# table again; peak memory flat in the table's size.
#
# Every measurement is taken ROUNDS times (default 2) and the best counts.
#
# Usage: bench/sync_bench.sh [RECORDS]   (default 200000)
# VARKELO_CLI=PATH times that build of varkelo-cli instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-200000}
rounds=${ROUNDS:-2}

source bench/common.sh
missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v psql >/dev/null || missing+=(postgresql-client)
bench_install "${missing[@]}"

if [ -n "${VARKELO_CLI:-}" ]; then
  cli=$(realpath "$VARKELO_CLI")
else
  build=build/bench-migrate
  bench_build "$build" varkelo-cli
  cli=$(realpath "$build/src/cli/varkelo-cli")
fi
[ -x "$cli" ]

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
# The profile leaves the password to libpq (PGPASSWORD), so it is written nowhere.
(
  umask 077
  printf 'descr,host,port,user,pass,database,dbtype\nbench,127.0.0.1,%s,varkelo,,bench,postgresql\n' \
    "$port" >"$work/servers.csv"
)

# table NAME COUNT: the original in $work/NAME.orig.*, a working copy in $work/NAME/.
table() {
  mkdir "$work/$1"
  python3 bench/make_table.py "$work/$1/$1.dbf" "$2" memo >/dev/null
  cp "$work/$1/$1.dbf" "$work/$1.orig.dbf"
}
restore() { cp "$work/$1.orig.dbf" "$work/$1/$1.dbf"; }
# cli NAME OPTIONS...: migrate the folder of NAME with the options.
cli() {
  local name=$1
  shift
  LC_ALL=C "$cli" migrate "$work/$name" --servers "$work/servers.csv" "$@" >/dev/null
}

declare -A seconds
# timed NAME COMMAND...: times COMMAND, keeps the best time.
timed() {
  local name=$1 start end took
  shift
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  took=$(python3 -c "print(f'{$end - $start:.2f}')")
  if [ -z "${seconds[$name]:-}" ] || python3 -c "import sys; sys.exit(not $took < ${seconds[$name]})"; then
    seconds[$name]=$took
  fi
}

table big "$records"
table small $((records / 4))
cli big
for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  restore big
  timed move cli big --empty
  changes=$(python3 bench/change_table.py "$work/big/big.dbf")
  timed sync cli big --sync
  timed verify cli big --verify
done

# peak NAME OPTIONS...: peak resident memory (KiB) of the command.
peak() {
  local name=$1
  shift
  LC_ALL=C /usr/bin/time -f %M -o "$work/peak.txt" "$cli" migrate "$work/$name" \
    --servers "$work/servers.csv" "$@" >/dev/null
  cat "$work/peak.txt"
}
restore big
cli big --empty
python3 bench/change_table.py "$work/big/big.dbf" >/dev/null
big_sync=$(peak big --sync)
big_verify=$(peak big --verify)
cli small
python3 bench/change_table.py "$work/small/small.dbf" >/dev/null
small_sync=$(peak small --sync)
small_verify=$(peak small --verify)

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
echo
echo "$records records with a memo; changes: $changes"
printf '%-34s %8s s\n' "migrate --empty (moved again)" "${seconds[move]}"
printf '%-34s %8s s  %sx (goal: at most 0.3x)\n' "migrate --sync" "${seconds[sync]}" \
  "$(ratio "${seconds[sync]}" "${seconds[move]}")"
printf '%-34s %8s s  %sx (goal: at most 0.3x)\n' "migrate --verify" "${seconds[verify]}" \
  "$(ratio "${seconds[verify]}" "${seconds[move]}")"
echo "peak memory: sync ${small_sync} KiB ($((records / 4)) records), ${big_sync} KiB ($records);" \
  "verify ${small_verify} KiB, ${big_verify} KiB"
