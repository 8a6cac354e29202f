# Sourced by scripts/test: a private MariaDB server on loopback, owned by the
# user who runs it (as root too: the server is told so), whose root account
# logs in only through the server's socket as that same system user.

maria_bin() {
  command -v mariadbd >/dev/null 2>&1 && { echo mariadbd; return; }
  [ -x /usr/sbin/mariadbd ] && { echo /usr/sbin/mariadbd; return; }
  echo "MariaDB server binaries not found" >&2
  return 1
}

# maria_server_start DIR PORT PASSWORD DATABASE [OPTION...]: a new server in
# DIR whose user "varkelo" logs in with PASSWORD over loopback and may create
# databases; the options follow the defaults, so they may change them.
maria_server_start() {
  local dir port=$2 password=$3 database=$4 owner server
  local extra=("${@:5}")
  dir=$(realpath -m "$1")
  owner=$(id -un)
  server=$(maria_bin)
  mkdir -p "$dir/data"
  chmod 700 "$dir"
  mariadb-install-db --no-defaults --datadir="$dir/data" --user="$owner" \
    --auth-root-authentication-method=socket --auth-root-socket-user="$owner" \
    --skip-test-db >"$dir/install.log" 2>&1 || {
    echo "MariaDB could not set up its data folder; its log:" >&2
    cat "$dir/install.log" >&2
    return 1
  }
  "$server" --no-defaults --datadir="$dir/data" --user="$owner" --bind-address=127.0.0.1 \
    --port="$port" --socket="$dir/server.sock" --pid-file="$dir/server.pid" \
    --log-error="$dir/server.log" --skip-log-bin --local-infile=1 \
    --innodb-flush-log-at-trx-commit=0 --innodb-buffer-pool-size=256M "${extra[@]}" \
    >/dev/null 2>&1 &
  local tries=0
  until mariadb-admin --no-defaults --socket="$dir/server.sock" -u root ping >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 120 ]; then
      echo "MariaDB did not start; its log:" >&2
      cat "$dir/server.log" >&2 2>/dev/null
      return 1
    fi
    sleep 0.5
  done
  mariadb --no-defaults --socket="$dir/server.sock" -u root <<SQL
create user 'varkelo'@'127.0.0.1' identified by '$password';
grant all privileges on *.* to 'varkelo'@'127.0.0.1';
create database \`$database\`;
SQL
}

maria_server_stop() {
  local dir
  dir=$(realpath -m "$1")
  mariadb-admin --no-defaults --socket="$dir/server.sock" -u root shutdown >/dev/null 2>&1 || true
}
