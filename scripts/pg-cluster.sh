# Sourced by scripts/test and scripts/run: a private PostgreSQL cluster on loopback.
# initdb refuses to run as root, so as root the cluster belongs to the postgres user.

pg_bin() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$dir" ] || { echo "PostgreSQL server binaries not found" >&2; return 1; }
  echo "$dir"
}

# From "/", since the postgres user may not be allowed into the caller's folder;
# the functions below hand it absolute paths only.
pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

pg_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# pg_cluster_init DIR PASSWORD: a new cluster in DIR/data whose user "varkelo"
# logs in with PASSWORD over loopback.
pg_cluster_init() {
  local dir password=$2 bin
  dir=$(realpath -m "$1")
  bin=$(pg_bin)
  mkdir -p "$dir"
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  local pwfile="$dir/.pw"
  (umask 077; printf '%s\n' "$password" > "$pwfile")
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$pwfile"
  pg_as_owner "$bin/initdb" -D "$dir/data" -U varkelo --pwfile="$pwfile" \
    --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
  rm -f "$pwfile"
}

# pg_cluster_start DIR PORT
pg_cluster_start() {
  local dir port=$2 bin
  dir=$(realpath -m "$1")
  bin=$(pg_bin)
  pg_as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null || {
    echo "PostgreSQL did not start; its log:" >&2
    cat "$dir/server.log" >&2 2>/dev/null
    return 1
  }
}

pg_cluster_stop() {
  local dir bin
  dir=$(realpath -m "$1")
  bin=$(pg_bin)
  pg_as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
}
