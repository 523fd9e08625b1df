#!/usr/bin/env bash
# bench/server/load.sh [BUILD_DIR] — load figures for arbolada-server, printed as a table.
#
# Builds a database of 100,000 players and 10,000 clans, starts arbolada-server on it (HTTPS,
# loopback) and nginx serving the very same reply bytes as static files (HTTPS, loopback, same
# certificate, as many workers as the server has I/O threads), then runs wrk against both for
# the players' ranking and the clans' ranking at 256 and at 1,000 keep-alive connections.
# Each run lasts DURATION seconds (default 8); the whole script about two and a half minutes.
# Then the same server with its default access log on, next to the one without (LOG_ROUNDS
# rounds each, taking turns, default 3): what the log costs in requests a second and CPU.
# Needs wrk and nginx (scripts/install-deps installs both); touches nothing outside a temporary
# directory.
#   SERVER_CPUS=0-3 CLIENT_CPUS=4-7  pin the server and nginx to one set of cores and wrk to
#                                    another (taskset lists), so the load does not take the
#                                    served side's cores;
#   BEFORE=DIR                       also runs the arbolada-server of another build tree (seeded
#                                    with that tree's own seed tool) in the same run, a column
#                                    of its own.
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
duration=${DURATION:-8}
LOG_ROUNDS=${LOG_ROUNDS:-3}
threads=${THREADS:-4}
server_threads=${SERVER_THREADS:-$threads}
server_bin=$build/server/app/arbolada-server
seed_bin=$build/bench/server/server-bench-seed
for tool in wrk nginx openssl curl; do
    command -v "$tool" >/dev/null || { echo "load.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$server_bin" ] && [ -x "$seed_bin" ] || { echo "load.sh: build $build first" >&2; exit 1; }
before=${BEFORE:-}
if [ -n "$before" ]; then
    [ -x "$before/server/app/arbolada-server" ] && [ -x "$before/bench/server/server-bench-seed" ] ||
        { echo "load.sh: $before has no arbolada-server and server-bench-seed" >&2; exit 1; }
fi
served=()
client=()
[ -n "${SERVER_CPUS:-}" ] && served=(taskset -c "$SERVER_CPUS")
[ -n "${CLIENT_CPUS:-}" ] && client=(taskset -c "$CLIENT_CPUS")
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

tmp=$(mktemp -d /tmp/arbolada-load-XXXXXX)
server_pid=""
before_pid=""
nginx_pid=""
logged_pid=""
cleanup() {
    [ -n "$logged_pid" ] && kill -TERM "$logged_pid" 2>/dev/null && wait "$logged_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    [ -n "$before_pid" ] && kill -TERM "$before_pid" 2>/dev/null && wait "$before_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
    -keyout "$tmp/key.pem" -out "$tmp/cert.pem" >/dev/null 2>&1
echo "seeding 100000 players and 10000 clans..."
"$seed_bin" --db "sqlite:$tmp/bench.db" --players 100000 --clans 10000

server_port=$((20000 + RANDOM % 20000))
nginx_port=$((server_port + 1))
before_port=$((server_port + 2))
start_server() {  # BINARY DB PORT LOG [ACCESS_LOG]
    "${served[@]}" "$1" --db "sqlite:$2" --listen "127.0.0.1:$3" \
        --cert "$tmp/cert.pem" --key "$tmp/key.pem" --threads "$server_threads" \
        --set access_log="${5:-off}" --set rate_limit=0 >"$4" 2>&1 &
}
wait_health() {  # BASE
    for _ in $(seq 100); do
        curl -skf "$1/health" >/dev/null 2>&1 && return
        sleep 0.1
    done
}
start_server "$server_bin" "$tmp/bench.db" "$server_port" "$tmp/server.log"
server_pid=$!
base=https://127.0.0.1:$server_port
wait_health "$base"
if [ -n "$before" ]; then
    echo "seeding the same for $before..."
    "$before/bench/server/server-bench-seed" --db "sqlite:$tmp/before.db" --players 100000 --clans 10000
    start_server "$before/server/app/arbolada-server" "$tmp/before.db" "$before_port" "$tmp/before.log"
    before_pid=$!
    wait_health "https://127.0.0.1:$before_port"
fi

users_path=/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/getRankingFromUser
clans_path=/VIVERERIDADIREDIVE/Services/ClanesService.svc/getRankingFromClans
chmod 755 "$tmp"
mkdir -p "$tmp/www$(dirname $users_path)" "$tmp/www$(dirname $clans_path)" "$tmp/nginx"
curl -skf "$base$users_path" -o "$tmp/www$users_path"
curl -skf "$base$clans_path" -o "$tmp/www$clans_path"

cat >"$tmp/nginx/nginx.conf" <<CONF
worker_processes $threads;
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log;
events { worker_connections 8192; }
http {
    access_log off;
    keepalive_requests 10000000;
    keepalive_timeout 60s;
    client_body_temp_path $tmp/nginx/body;
    proxy_temp_path $tmp/nginx/proxy;
    fastcgi_temp_path $tmp/nginx/fastcgi;
    uwsgi_temp_path $tmp/nginx/uwsgi;
    scgi_temp_path $tmp/nginx/scgi;
    types { }
    default_type "application/json; charset=utf-8";
    server {
        listen 127.0.0.1:$nginx_port ssl;
        ssl_certificate $tmp/cert.pem;
        ssl_certificate_key $tmp/key.pem;
        root $tmp/www;
    }
}
CONF
"${served[@]}" nginx -e "$tmp/nginx/error.log" -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 100); do
    curl -skf "https://127.0.0.1:$nginx_port$users_path" >/dev/null 2>&1 && break
    sleep 0.1
done
cmp -s <(curl -sk "$base$users_path") <(curl -sk "https://127.0.0.1:$nginx_port$users_path") ||
    echo "load.sh: warning: the two replies differ" >&2
echo "reply sizes: players' ranking $(wc -c <"$tmp/www$users_path") B, clans' ranking $(wc -c <"$tmp/www$clans_path") B"

# Percentiles from wrk's own histogram (microseconds), p99.9 included.
cat >"$tmp/latency.lua" <<'LUA'
done = function(summary, latency, requests)
    io.write(string.format("PCT %d %d %d\n", latency:percentile(50), latency:percentile(99),
        latency:percentile(99.9)))
end
LUA

# One wrk run; prints "requests/s p50 p99 p99.9 errors" (latencies in ms).
run() {
    local out
    out=$("${client[@]}" wrk -t"$threads" -c"$2" -d"${duration}s" --timeout 10s -s "$tmp/latency.lua" "$1" 2>&1)
    local rps pct errors non2xx
    rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
    pct=$(awk '$1 == "PCT" {printf "%.2f %.2f %.2f", $2 / 1000, $3 / 1000, $4 / 1000}' <<<"$out")
    errors=$(awk '/Socket errors:/ {gsub(",", ""); print $4 + $6 + $8 + $10}' <<<"$out")
    non2xx=$(awk '/Non-2xx/ {print $NF}' <<<"$out")
    echo "${rps:-0} ${pct:-? ? ?} ${errors:-0} ${non2xx:-0}"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $threads threads each" \
    "${SERVER_CPUS:+(served on cores $SERVER_CPUS, wrk on ${CLIENT_CPUS:-any})}"
row() {  # LABEL: the columns, each "rps p50 p99 p99.9 errors"
    printf "%-15s %5s" "$1" "$2"
    shift 2
    local col
    for col in "$@"; do
        read -r rps p50 p99 p999 err <<<"$col"
        printf " | %10s %6s %6s %7s %5s" "$rps" "$p50" "$p99" "$p999" "$err"
    done
}
ratio() {  # A B: A as a share of B, and A's p99 over B's
    read -r a_rps _ a_p99 _ <<<"$1"
    read -r b_rps _ b_p99 _ <<<"$2"
    awk -v a="$a_rps" -v b="$b_rps" -v x="$a_p99" -v y="$b_p99" 'BEGIN {
        if (b > 0) printf " %5.0f", 100 * a / b; else printf " %5s", "?"
        if (y > 0) printf " %5.2f", x / y; else printf " %5s", "?" }'
}
measure() {  # URL CONNECTIONS: "rps p50 p99 p99.9 errors"
    local rps p50 p99 p999 err bad
    read -r rps p50 p99 p999 err bad <<<"$(run "$1" "$2")"
    echo "$rps $p50 $p99 $p999 $((err + bad))"
}
header="server rps    p50    p99   p99.9   err"
printf "\n%-15s %5s | %s | %s" "reply" "conns" "$header" "${header/server/ nginx}"
[ -n "$before" ] && printf " | %s" "${header/server/before}"
printf " | %11s" "server/nginx"
[ -n "$before" ] && printf " %11s" "before/nginx"
echo
for conns in 256 1000; do
    for name in players clans; do
        path=$users_path
        [ "$name" = clans ] && path=$clans_path
        s=$(measure "$base$path" "$conns")
        n=$(measure "https://127.0.0.1:$nginx_port$path" "$conns")
        cols=("$s" "$n")
        [ -n "$before" ] && { b=$(measure "https://127.0.0.1:$before_port$path" "$conns"); cols+=("$b"); }
        row "$name ranking" "$conns" "${cols[@]}"
        printf " |"
        ratio "$s" "$n"
        [ -n "$before" ] && ratio "$b" "$n"
        echo
    done
done
echo "(latencies in ms; err = socket errors and non-2xx replies; rps in % of nginx's, p99 as a multiple of nginx's)"

# The access log's cost: the same server with its default access log (text lines, here to a
# file), next to the one without, taking turns; the CPU the process used per request too.
echo
echo "access log: players ranking at 256 connections, $LOG_ROUNDS rounds each, taking turns"
logged_port=$((server_port + 3))
start_server "$server_bin" "$tmp/bench.db" "$logged_port" "$tmp/logged.log" on
logged_pid=$!
wait_health "https://127.0.0.1:$logged_port"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# One run against PID's server at BASE: "rps cpu-microseconds-per-request".
logged_run() {  # BASE PID
    local a b out rps
    a=$(cpu_ticks "$2")
    out=$(run "$1$users_path" 256)
    b=$(cpu_ticks "$2")
    rps=${out%% *}
    awk -v r="$rps" -v t=$((b - a)) -v hz="$(getconf CLK_TCK)" -v d="$duration" \
        'BEGIN {printf "%.0f %.2f", r, (r > 0 ? t / hz * 1e6 / (r * d) : 0)}'
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
off_rps=() off_cpu=() on_rps=() on_cpu=()
for ((round = 0; round < LOG_ROUNDS; round++)); do
    read -r r c <<<"$(logged_run "$base" "$server_pid")"
    off_rps+=("$r") off_cpu+=("$c")
    read -r r c <<<"$(logged_run "https://127.0.0.1:$logged_port" "$logged_pid")"
    on_rps+=("$r") on_cpu+=("$c")
done
kill -TERM "$logged_pid" 2>/dev/null && wait "$logged_pid" 2>/dev/null
logged_pid=""
a=$(printf '%s\n' "${off_rps[@]}" | median) b=$(printf '%s\n' "${on_rps[@]}" | median)
c=$(printf '%s\n' "${off_cpu[@]}" | median) d=$(printf '%s\n' "${on_cpu[@]}" | median)
awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" 'BEGIN {
    printf "log off: %d rps, %.2f us of CPU a request; log on: %d rps, %.2f us\n", a, c, b, d
    printf "the access log costs %.1f %% of the requests a second and %.1f %% more CPU a request (goal: under 5 %%)\n",
        (a > 0 ? 100 * (a - b) / a : 0), (c > 0 ? 100 * (d - c) / c : 0) }'
