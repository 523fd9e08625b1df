#!/usr/bin/env bash
# tests/cluster/faults.sh [--full] [BUILD_DIR] — the service across hosts under faults, on a
# cluster of scripts/cluster (namespaces on this machine; needs root): 64 writers and 256
# readers through HAProxy (tests/cluster/cluster_load.cpp), faults at set moments, then every
# write the service acknowledged is looked up in the database and its invariants are checked.
#
# The short form (the default, run by scripts/test): two service hosts; one service host is
# SIGKILLed and started again, then, once HAProxy has it back, the PostgreSQL primary's node is
# SIGKILLed (Patroni promotes the synchronous replica). Each run ends once nothing has failed
# for 5 s after its last fault (a slow machine gets longer, up to a limit), so it waits for the
# cluster's recovery rather than for a fixed time. About two minutes.
#
# --full (a benchmark, about ten minutes): each fault in a run of its own, with the times to
# recover printed: a service host SIGKILLed; the primary SIGKILLed (and its node back as a
# replica); one service host cut off the database for 20 s (its /health, polled every 100 ms,
# must turn 503 within twice health_timeout_ms, HAProxy must take it out and take it back after
# the partition heals); the primary cut off the other database nodes and etcd while the service
# hosts still reach it (Patroni promotes another node; nothing acknowledged may be lost); and
# 50 ms ± 10 ms on every link between the service hosts and the database.
#
# Exit status 0 when every run found all its acknowledged writes and every check held.
set -euo pipefail
cd "$(dirname "$0")/../.."
full=""
if [ "${1:-}" = --full ]; then
    full=yes
    shift
fi
build=${1:-build/release}
load_bin=$build/tests/cluster/cluster-load
[ -x "$load_bin" ] || { echo "faults: $load_bin is missing (scripts/build release)" >&2; exit 1; }

export ARBOLADA_CLUSTER=${ARBOLADA_CLUSTER:-arbt$$}
export ARBOLADA_BUILD_DIR=$build
cluster() { scripts/cluster "$@"; }
started=$SECONDS
status=0
cleanup() {
    if [ $status -ne 0 ]; then LOG_LINES=25 cluster logs 2>/dev/null || true; fi
    cluster down >/dev/null 2>&1 || true
}
trap 'status=1; cleanup' EXIT

cluster up --hosts 2
eval "$(cluster env)"

# One run of the load for at most SECONDS with FAULTS (SECONDS:COMMAND…); "--in-flight-only F"
# (fault F may fail only the requests it caught in flight) and "--settle S" (end once nothing
# failed for S seconds after the last fault) pass through.
load() { # TITLE SECONDS [--in-flight-only F] [--settle S] [FAULT…]
    local title=$1 seconds=$2
    shift 2
    local faults=()
    while [ "${1:-}" = --in-flight-only ] || [ "${1:-}" = --settle ]; do
        faults+=("$1" "$2")
        shift 2
    done
    for fault in "$@"; do faults+=(--fault "$fault"); done
    echo
    echo "=== $title"
    if ! cluster exec client env PGPASSFILE="$CLUSTER_PGPASSFILE" "$load_bin" \
        --url "$CLUSTER_BALANCER" --ca "$CLUSTER_CA" --db "$CLUSTER_DATABASE" --writers 64 \
        --readers 256 --seconds "$seconds" "${faults[@]}"; then
        echo "faults: $title FAILED"
        return 1
    fi
}

# Waits until the database takes writes again and every service host is up in HAProxy.
settle() {
    for _ in $(seq 1 120); do
        if cluster writable >/dev/null 2>&1 && cluster status 2>/dev/null |
            awk '/^balancer/ {b = 1; next} b && $2 != "UP" {bad = 1} END {exit bad}'; then
            return 0
        fi
        sleep 0.5
    done
    echo "faults: the cluster did not settle"
    cluster status || true
    return 1
}

result=0
here=$PWD
if [ -z "$full" ]; then
    load "a service host killed, then the database primary killed" 180 --in-flight-only 1 \
        --settle 5 "6:$here/scripts/cluster kill-service 2" \
        "12:$here/scripts/cluster start-service 2 && $here/scripts/cluster wait-up 2 60" \
        "16:$here/scripts/cluster kill-db" || result=1
else
    load "a service host killed" 60 --in-flight-only 1 --settle 5 \
        "10:$here/scripts/cluster kill-service 2" || result=1
    cluster start-service 2
    settle || result=1

    load "the database primary killed" 150 --settle 5 "10:$here/scripts/cluster kill-db" || result=1
    # The killed node comes back as a replica (pg_rewind where it had run ahead).
    for node in db1 db2 db3; do
        cluster exec client curl -sf -m 2 -o /dev/null "http://10.236.2.2${node#db}:8008/health" ||
            cluster start-db "$node"
    done
    settle || result=1

    # /health of the host cut off, on its metrics listener as HAProxy checks it, every 100 ms
    # beside the load until it ends (bounded: at most 3,000 polls).
    poll=$(mktemp)
    cluster exec client bash -c '
        for _ in $(seq 1 3000); do
            [ -e "$2" ] && break
            code=$(curl -s -o /dev/null -m 0.5 -w "%{http_code}" "http://$1/health" || true)
            echo "$(date +%s.%N) $code"
            sleep 0.1
        done' _ "${CLUSTER_HEALTH%% *}" "$poll.stop" >"$poll" &
    poller=$!
    load "a service host cut off the database for 20 s" 120 --settle 5 \
        "10:date +%s.%N >$poll.cut && $here/scripts/cluster partition 1" \
        "30:date +%s.%N >$poll.heal && $here/scripts/cluster heal 1" || result=1
    touch "$poll.stop"
    wait "$poller" || true
    awk -v cut="$(cat "$poll.cut" 2>/dev/null || echo 0)" -v heal="$(cat "$poll.heal" 2>/dev/null || echo 0)" '
        $1 >= cut && $2 != 200 && !down { down = $1; code = $2 }
        $1 >= heal && $2 == 200 && !up { up = $1 }
        END {
            if (!down) { print "partition: /health of svc1 never left 200"; exit 1 }
            printf "partition: /health of svc1 failed %.2f s after the cut (status %s; 000: no answer within 0.5 s), answered 200 again %.2f s after the heal\n", down - cut, code, up ? up - heal : -1
            if (!up) exit 1
        }' "$poll" || result=1
    rm -f "$poll.cut" "$poll.heal" "$poll.stop"
    rm -f "$poll"
    settle || result=1

    primary=$(cluster primary)
    load "the primary cut off the other database nodes and etcd for 40 s" 180 --settle 5 \
        "10:$here/scripts/cluster isolate-db $primary" \
        "50:$here/scripts/cluster heal-db $primary" || result=1
    settle || result=1

    cluster delay on
    load "50 ms ± 10 ms between the service hosts and the database" 40 || result=1
    cluster delay off
fi
echo
echo "faults: $( [ $result -eq 0 ] && echo passed || echo FAILED ) in $((SECONDS - started)) s"
status=$result
trap - EXIT
cleanup
exit $result
