#!/usr/bin/env bash
# bench/server/hung-db.sh [BUILD_DIR] [SERVER_BINARY] — what arbolada-server answers while its
# PostgreSQL host hangs, printed as figures. Run it under scripts/with-postgres (it needs
# ARBOLADA_TEST_PG_URL) as a user that may signal the cluster's processes (the cluster's owner,
# or root). Starts one server (plain HTTP, loopback, the default health_timeout_ms 1000 and
# statement_timeout_ms 5000, or HEALTH_MS and STATEMENT_MS), then stops (SIGSTOP) every
# PostgreSQL backend serving it, as a hung host looks, for HANG seconds (default 10): prints how
# long the first /health took and what it said, the slowest of the /health asked every 0.2 s
# meanwhile, and how long a read and a write took; then lets the backends go on (SIGCONT) and
# prints the time until /health says 200 again. SERVER_BINARY takes the same figures of another
# build (an older one); a check that gets no answer gives up after 30 s.
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
server_bin=${2:-$build/server/app/arbolada-server}
hang=${HANG:-10}
health_ms=${HEALTH_MS:-1000}
statement_ms=${STATEMENT_MS:-5000}
[ -n "${ARBOLADA_TEST_PG_URL:-}" ] || { echo "hung-db.sh: run under scripts/with-postgres" >&2; exit 1; }
for tool in curl psql; do
    command -v "$tool" >/dev/null || { echo "hung-db.sh: $tool is missing" >&2; exit 1; }
done
[ -x "$server_bin" ] || { echo "hung-db.sh: build $build first" >&2; exit 1; }
tmp=$(mktemp -d /tmp/arbolada-hung-XXXXXX)
name=arbolada_hung_$$
url=${ARBOLADA_TEST_PG_URL%/*}/$name
server_pid=""
stopped=()
cleanup() {
    [ ${#stopped[@]} -gt 0 ] && kill -CONT "${stopped[@]}" 2>/dev/null
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    psql -qAt "$ARBOLADA_TEST_PG_URL" -c "DROP DATABASE IF EXISTS $name WITH (FORCE)" >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT
psql -qAt "$ARBOLADA_TEST_PG_URL" -c "CREATE DATABASE $name" >/dev/null
port=$((20000 + RANDOM % 20000))
"$server_bin" --db "$url" --listen "127.0.0.1:$port" --plain --set access_log=off --set auth=open \
    --set "health_timeout_ms=$health_ms" --set "statement_timeout_ms=$statement_ms" \
    >"$tmp/server.log" 2>&1 &
server_pid=$!
base=http://127.0.0.1:$port
for _ in $(seq 100); do
    curl -sf "$base/health" >/dev/null 2>&1 && break
    sleep 0.1
done
users=/VIVERERIDADIREDIVE/Services/UsuarioServices.svc
curl -sf "$base$users/addUser" -H 'Content-Type: application/json' \
    -d '{"userNombre":"Ana","userApellido":"Gómez","userCorreo":"ana@example.org"}' >/dev/null ||
    { echo "hung-db.sh: the server did not start:" >&2; cat "$tmp/server.log" >&2; exit 1; }
ask() {  # PATH [BODY] → "status seconds"
    if [ $# -gt 1 ]; then
        curl -s -m 30 -o /dev/null -w '%{http_code} %{time_total}' "$base$1" \
            -H 'Content-Type: application/json' -d "$2"
    else
        curl -s -m 30 -o /dev/null -w '%{http_code} %{time_total}' "$base$1"
    fi
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; health_timeout_ms $health_ms, statement_timeout_ms $statement_ms"
mapfile -t stopped < <(psql -qAt "$url" -c \
    "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()")
kill -STOP "${stopped[@]}"
echo "stopped ${#stopped[@]} backends of the server (SIGSTOP)"
read -r status seconds <<<"$(ask /health)"
printf 'first /health: %s after %.0f ms (goal: 503 within %d ms)\n' "$status" "$(echo "$seconds * 1000" | bc)" "$((2 * health_ms))"
(read -r s t <<<"$(ask "$users/GetUsuario/1")"; printf 'a read: %s after %.0f ms\n' "$s" "$(echo "$t * 1000" | bc)") &
reader=$!
(read -r s t <<<"$(ask "$users/actualizarPuntaje" '{"id":"1","puntaje":"100"}')"; printf 'a write: %s after %.0f ms\n' "$s" "$(echo "$t * 1000" | bc)") &
writer=$!
: >"$tmp/health.log"
end=$((SECONDS + hang))
while [ $SECONDS -lt $end ]; do
    ask /health >>"$tmp/health.log" && echo >>"$tmp/health.log"
    sleep 0.2
done
wait "$reader" "$writer"
awk '{ n++; s[$1]++; if ($2 > max) max = $2 }
     END { printf "/health every 0.2 s while stopped: %d asked;", n; for (k in s) printf " %s x%d", (k == "000" ? "no answer" : k), s[k];
           printf "; slowest %.0f ms\n", max * 1000 }' "$tmp/health.log"
kill -CONT "${stopped[@]}"
stopped=()
start=$(date +%s%N)
while [ "$(ask /health | cut -d' ' -f1)" != 200 ]; do sleep 0.05; done
printf 'backends go on (SIGCONT): /health 200 after %d ms\n' $((($(date +%s%N) - start) / 1000000))
