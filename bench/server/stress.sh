#!/usr/bin/env bash
# bench/server/stress.sh [BUILD_DIR] [SERVER_BINARY] — arbolada-server under idle connections and
# under a stalled database, printed as figures (loopback only, about a minute).
#
# 1. Idle connections: the server starts with a descriptor limit of 1,024 (soft and hard, as on a
#    small machine); IDLE (default 2,000) keep-alive HTTPS connections each ask /health once and
#    stay open; then a new client asks /health and the wait for its answer is printed.
# 2. A stalled database: another process holds the SQLite file's write lock for STALL seconds
#    (default 25) while wrk sends score reports on 64 connections; /health and a player's record
#    are asked every half second meanwhile, and their statuses and slowest answers are printed.
# SERVER_BINARY lets the same figures be taken of another build of the server (an older one).
# Needs wrk, sqlite3, openssl and curl (scripts/install-deps installs them).
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
server_bin=${2:-$build/server/app/arbolada-server}
idle_bin=$build/bench/server/server-idle-clients
idle_count=${IDLE:-2000}
stall=${STALL:-25}
for tool in wrk sqlite3 openssl curl; do
    command -v "$tool" >/dev/null || { echo "stress.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$server_bin" ] && [ -x "$idle_bin" ] || { echo "stress.sh: build $build first" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

tmp=$(mktemp -d /tmp/arbolada-stress-XXXXXX)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
    -keyout "$tmp/key.pem" -out "$tmp/cert.pem" >/dev/null 2>&1

# Every client here comes from 127.0.0.1 and stands for many: no per-address cap (a build that
# knows one).
extra=()
if "$server_bin" --help | grep -q max_connections_per_address; then
    extra=(--set max_connections_per_address=10000000)
fi
# start_server DB DESCRIPTORS: starts the server in the background on a free port.
start_server() {
    port=$((20000 + RANDOM % 20000))
    # auth=open: the score reports during the stall are writes, as the protocol's clients send.
    (ulimit -n "$2"; exec "$server_bin" --db "sqlite:$1" --listen "127.0.0.1:$port" \
        --cert "$tmp/cert.pem" --key "$tmp/key.pem" --set access_log=off --set auth=open \
        --set rate_limit=0 \
        "${extra[@]}") \
        >"$tmp/server.log" 2>&1 &
    server_pid=$!
    base=https://127.0.0.1:$port
    for _ in $(seq 100); do
        curl -skf "$base/health" >/dev/null 2>&1 && return
        sleep 0.1
    done
    echo "stress.sh: the server did not start:" >&2
    cat "$tmp/server.log" >&2
    exit 1
}
stop_server() {
    kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    server_pid=""
}

echo "== idle connections (server descriptor limit 1024)"
start_server "$tmp/idle.db" 1024
"$idle_bin" "$port" "$idle_count" || true
stop_server

echo "== /health and reads during a ${stall} s stall of the database (64 writers)"
users=/VIVERERIDADIREDIVE/Services/UsuarioServices.svc
start_server "$tmp/stall.db" "$(ulimit -Hn)"
curl -skf "$base$users/addUser" -H 'Content-Type: application/json' \
    -d '{"userNombre":"Ana","userApellido":"Gómez","userCorreo":"ana@example.org"}' >/dev/null
cat >"$tmp/report.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"id":"1","puntaje":"100"}'
wrk.headers["Content-Type"] = "application/json"
LUA
# The lock: a transaction of another process that has written and waits STALL seconds.
(echo "BEGIN IMMEDIATE;"; echo "UPDATE users SET puntaje = puntaje;"; sleep "$stall"; echo "ROLLBACK;") |
    sqlite3 "$tmp/stall.db" &
lock_pid=$!
sleep 0.5
wrk -t 2 -c 64 -d "$((stall - 1))s" --timeout 30s -s "$tmp/report.lua" "$base$users/actualizarPuntaje" \
    >"$tmp/wrk.log" 2>&1 &
wrk_pid=$!
: >"$tmp/health.log"
: >"$tmp/read.log"
askers=()
end=$((SECONDS + stall - 2))
while [ $SECONDS -lt $end ]; do
    curl -sk -m 30 -o /dev/null -w '%{http_code} %{time_total}\n' "$base/health" >>"$tmp/health.log" &
    askers+=($!)
    curl -sk -m 30 -o /dev/null -w '%{http_code} %{time_total}\n' "$base$users/GetUsuario/1" >>"$tmp/read.log" &
    askers+=($!)
    sleep 0.5
done
wait "$lock_pid" "$wrk_pid" "${askers[@]}" 2>/dev/null || true
summary() {
    awk -v what="$1" '{ n++; s[$1]++; if ($2 > max) max = $2; sum += $2 }
        END { printf "%s: %d asked;", what, n; for (k in s) printf " %s x%d", (k == "000" ? "no answer" : k), s[k];
              printf "; slowest %.0f ms, mean %.0f ms\n", max * 1000, n ? sum / n * 1000 : 0 }' "$2"
}
summary "/health" "$tmp/health.log"
summary "GetUsuario (a read)" "$tmp/read.log"
echo "score reports (wrk, answered with the service's error message while stalled):"
grep -E "requests in|Latency|Socket errors" "$tmp/wrk.log" | sed 's/^/  /'
echo "after the stall: /health $(curl -sk -m 10 -o /dev/null -w '%{http_code}' "$base/health")"
stop_server
