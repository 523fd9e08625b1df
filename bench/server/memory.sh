#!/usr/bin/env bash
# bench/server/memory.sh [BUILD_DIR] [SERVER_BINARY] — arbolada-server's resident memory while
# clients try to make it hold memory, printed as figures (loopback only, about a minute):
#
# 1. one connection at a time streams a chunk-size line that never ends (";a=b;a=b;…") for
#    SECONDS (default 10);
# 2. SLOW (default 1,000) connections ask for a 3.2 MB module of the page (--web) and read
#    nothing for SECONDS.
#
# Each over HTTPS and over plain HTTP (--plain). Printed: the server's resident memory when idle
# (after start-up and one request for the module), its peak during the run (sampled every 0.1 s)
# and the peak above idle. SERVER_BINARY takes the same figures of another build (an older one).
# Needs openssl and curl (scripts/install-deps installs them).
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
server_bin=${2:-$build/server/app/arbolada-server}
clients=$build/bench/server/server-abusive-clients
seconds=${SECONDS_EACH:-10}
slow=${SLOW:-1000}
for tool in openssl curl; do
    command -v "$tool" >/dev/null || { echo "memory.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$server_bin" ] && [ -x "$clients" ] || { echo "memory.sh: build $build first" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

tmp=$(mktemp -d /tmp/arbolada-memory-XXXXXX)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
    -keyout "$tmp/key.pem" -out "$tmp/cert.pem" >/dev/null 2>&1
mkdir "$tmp/page"
head -c 3200000 /dev/urandom >"$tmp/page/arbolada.wasm"
echo '<!doctype html><title>Arbolada</title>' >"$tmp/page/index.html"

# Every client comes from 127.0.0.1 and stands for many: no per-address cap (a build that knows
# one).
extra=()
if "$server_bin" --help | grep -q max_connections_per_address; then
    extra=(--set max_connections_per_address=10000000)
fi

rss() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$server_pid/status" 2>/dev/null || echo 0; }

# start_server plain|tls
start_server() {
    port=$((20000 + RANDOM % 20000))
    local transport=(--cert "$tmp/cert.pem" --key "$tmp/key.pem") scheme=https
    if [ "$1" = plain ]; then transport=(--plain); scheme=http; fi
    rm -f "$tmp/bench.db"*
    "$server_bin" --db "sqlite:$tmp/bench.db" --listen "127.0.0.1:$port" "${transport[@]}" \
        --web "$tmp/page" --set access_log=off --set rate_limit=0 "${extra[@]}" \
        >"$tmp/server.log" 2>&1 &
    server_pid=$!
    base=$scheme://127.0.0.1:$port
    for _ in $(seq 100); do
        curl -skf "$base/health" >/dev/null 2>&1 && break
        sleep 0.1
    done
    curl -skf "$base/arbolada.wasm" -o /dev/null || { echo "memory.sh: the server did not start:" >&2; cat "$tmp/server.log" >&2; exit 1; }
}
stop_server() {
    kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    server_pid=""
}

# measure NAME COMMAND…: runs COMMAND while sampling the server's memory.
measure() {
    local name=$1
    shift
    local idle peak=0 now
    idle=$(rss)
    "$@" >"$tmp/clients.log" 2>&1 &
    local clients_pid=$!
    while kill -0 "$clients_pid" 2>/dev/null; do
        now=$(rss)
        [ "$now" -gt "$peak" ] && peak=$now
        sleep 0.1
    done
    wait "$clients_pid" || true
    local alive=yes
    kill -0 "$server_pid" 2>/dev/null || alive="no (it died)"
    printf '%-44s idle %4d MiB, peak %5d MiB, above idle %5d MiB; server alive: %s\n' \
        "$name" "$idle" "$peak" "$((peak - idle))" "$alive"
    sed 's/^/    /' "$tmp/clients.log"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for transport in tls plain; do
    tls_arg=()
    [ "$transport" = tls ] && tls_arg=(tls)
    start_server "$transport"
    measure "$transport: chunk extensions, ${seconds} s" \
        "$clients" chunk-extensions "$port" "$seconds" "${tls_arg[@]}"
    stop_server
    start_server "$transport"
    measure "$transport: $slow readers of the module, ${seconds} s" \
        "$clients" slow-readers "$port" "$slow" /arbolada.wasm "$seconds" "${tls_arg[@]}"
    stop_server
done
