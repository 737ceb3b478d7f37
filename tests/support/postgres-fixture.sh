#!/usr/bin/env bash
# A throw-away PostgreSQL server holding the results database schema, for the
# tests and benchmarks that write to a shared results database.
#
#   postgres-fixture.sh start STATE_DIR   initdb into a new temporary directory, start
#                                         the server on a Unix socket there, create the
#                                         database "corvalites" with the schema; prints
#                                         the connection (also in STATE_DIR/connection)
#   postgres-fixture.sh stop STATE_DIR    stop the server and remove its directory
#
# The server refuses to run as root: as root it runs as the user "postgres"
# (made by the Debian package), otherwise as the caller. It listens on no TCP
# port, so parallel fixtures never collide.
set -euo pipefail
action=${1:-}
state=${2:-}
if [ -z "$action" ] || [ -z "$state" ]; then
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
schema="$here/../../tools/results-database/schema.sql"
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "PostgreSQL is not installed (Debian: postgresql)" >&2
    exit 1
fi
as_server() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
user=corvalites
database=corvalites
port=5432

stop() {
    [ -f "$state/server" ] || return 0
    local dir
    dir=$(cat "$state/server")
    if [ -d "$dir/data" ]; then as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
    rm -rf -- "$dir"
    rm -f "$state/server" "$state/connection"
}

case $action in
start)
    mkdir -p "$state"
    stop  # a server left by an interrupted run
    dir=$(mktemp -d /tmp/corvalites-postgres.XXXXXX)
    echo "$dir" > "$state/server"
    chmod 755 "$dir"
    if [ "$(id -u)" = 0 ]; then chown postgres: "$dir"; fi
    as_server "$bin/initdb" -D "$dir/data" -U "$user" --auth=trust -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    # Durability is not what a test server is for: no fsync makes it fast.
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-k $dir -p $port -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c max_connections=50" \
        start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    psql=("$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U "$user")
    "${psql[@]}" -d postgres -c "CREATE DATABASE $database" >/dev/null
    "${psql[@]}" -d "$database" -f "$schema" >/dev/null
    echo "host=$dir port=$port user=$user dbname=$database" | tee "$state/connection"
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
