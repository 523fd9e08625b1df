#!/usr/bin/env bash
# tests/e2e/server/replica_pair.sh start|stop|stop-replica|start-replica DIR — a PostgreSQL
# primary and a streaming
# replica of it for one test, in DIR (an empty folder of the test's), reached through their
# sockets only (no port opened): the primary made with initdb, the replica copied from it with
# pg_basebackup and following it by streaming replication (asynchronous: a paused replica holds
# no write back). `start` prints the two connection URLs, primary first, one a line, once the
# replica answers reads; it exits 3 with the reason where PostgreSQL is not installed. `stop`
# ends both at once and removes DIR; `stop-replica` ends the replica at once (as a crash would)
# and `start-replica` starts it again. As root both run as the postgres user.
set -euo pipefail

verb=${1:-}
dir=${2:-}
if [ -z "$verb" ] || [ -z "$dir" ] || [ ! -d "$dir" ]; then
    echo "usage: replica_pair.sh start|stop|stop-replica|start-replica DIR (an existing folder)" >&2
    exit 2
fi
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_basebackup" ]; then
    echo "PostgreSQL is not installed (no initdb and pg_basebackup under /usr/lib/postgresql)" >&2
    exit 3
fi
if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    as_owner() { runuser -u postgres -- "$@"; }
else
    owner=$(id -un)
    as_owner() { "$@"; }
fi

options="-c listen_addresses= -c fsync=off -c max_connections=100"

# pg NODE ARGS…: pg_ctl on the data folder DIR/NODE, its log DIR/NODE.log.
pg() {
    local node=$1
    shift
    as_owner "$bindir/pg_ctl" -D "$dir/$node" -l "$dir/$node.log" "$@"
}

case "$verb" in
    start)
        if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
        as_owner mkdir -p "$dir/primary-socket" "$dir/replica-socket"
        as_owner "$bindir/initdb" -D "$dir/primary" -U "$owner" --auth=trust --encoding=UTF8 \
            --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
            cat "$dir/initdb.log" >&2
            exit 1
        }
        pg primary -w -t 60 -o "$options -k $dir/primary-socket" start >/dev/null || {
            cat "$dir/primary.log" >&2
            exit 1
        }
        # -R writes the replica's primary_conninfo (the primary's socket) and standby.signal.
        as_owner "$bindir/pg_basebackup" -h "$dir/primary-socket" -U "$owner" -D "$dir/replica" \
            -R -X stream -c fast >"$dir/basebackup.log" 2>&1 || {
            cat "$dir/basebackup.log" >&2
            exit 1
        }
        "$0" start-replica "$dir"
        echo "postgresql://$owner@/postgres?host=$dir/primary-socket"
        echo "postgresql://$owner@/postgres?host=$dir/replica-socket"
        ;;
    start-replica)
        # pg_ctl -w returns once the replica takes connections (hot standby: reads only).
        pg replica -w -t 60 -o "$options -k $dir/replica-socket" start >/dev/null || {
            cat "$dir/replica.log" >&2
            exit 1
        }
        ;;
    stop-replica) pg replica -m immediate stop >/dev/null ;;
    stop)
        for node in replica primary; do
            [ -d "$dir/$node" ] && pg "$node" -m immediate stop >/dev/null 2>&1 || true
        done
        rm -rf "$dir"
        ;;
    *)
        echo "usage: replica_pair.sh start|stop|stop-replica|start-replica DIR" >&2
        exit 2
        ;;
esac
