#!/usr/bin/env bash
# bench/server/all-users.sh [BUILD_DIR] [SERVER_BINARY SEED_BINARY] — GetAllUsuarios (every
# player, 10,000 of them) under load, printed as figures (wrk, loopback, about twenty seconds):
# 32 connections ask it for 8 s while 2 more ask one player's record, and the requests per
# second of the first and the 50th and 99th percentile of the second are printed. SERVER_BINARY
# and SEED_BINARY (both, from another build tree) take the same figures of an older build.
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
server_bin=${2:-$build/server/app/arbolada-server}
seed_bin=${3:-$build/bench/server/server-bench-seed}
for tool in wrk curl; do
    command -v "$tool" >/dev/null || { echo "all-users.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$server_bin" ] && [ -x "$seed_bin" ] || { echo "all-users.sh: build $build first" >&2; exit 1; }
tmp=$(mktemp -d /tmp/arbolada-all-users-XXXXXX)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
# An older seed may never end after writing everything (its last step hung): its data is there.
timeout 60 "$seed_bin" --db "sqlite:$tmp/bench.db" --players 10000 --clans 1000 || true
port=$((20000 + RANDOM % 20000))
# One client address stands for many players: no rate limit (a build that has one).
"$server_bin" --db "sqlite:$tmp/bench.db" --listen "127.0.0.1:$port" --plain --threads 4 \
    --set access_log=off --set auth=open --set rate_limit=0 >"$tmp/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/health" >/dev/null 2>&1 && break
    sleep 0.1
done
users=http://127.0.0.1:$port/VIVERERIDADIREDIVE/Services/UsuarioServices.svc
curl -sf "$users/GetUsuario/17" >/dev/null || { echo "all-users.sh: the server did not start:" >&2; cat "$tmp/server.log" >&2; exit 1; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
wrk -t 2 -c 32 -d 8s "$users/GetAllUsuarios" >"$tmp/all.txt" 2>&1 &
all=$!
sleep 1
wrk -t 1 -c 2 -d 6s --latency "$users/GetUsuario/17" >"$tmp/one.txt" 2>&1
wait "$all"
echo "GetAllUsuarios at 32 connections: $(awk '/Requests\/sec/ { print $2 }' "$tmp/all.txt") requests/s"
echo "one player's record meanwhile: p50 $(awk '$1 == "50%" { print $2 }' "$tmp/one.txt"), p99 $(awk '$1 == "99%" { print $2 }' "$tmp/one.txt")"
