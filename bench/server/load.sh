#!/usr/bin/env bash
# bench/server/load.sh [BUILD_DIR] — load figures for arbolada-server, printed as a table.
#
# Builds a database of 100,000 players and 10,000 clans, starts arbolada-server on it (HTTPS,
# loopback) and nginx serving the very same reply bytes as static files (HTTPS, loopback, same
# certificate, as many workers as the server has I/O threads), then runs wrk against both for
# the players' ranking and the clans' ranking at 256 and at 1,000 keep-alive connections.
# Each run lasts DURATION seconds (default 8); the whole script about a minute and a half.
# Needs wrk and nginx (scripts/install-deps installs both); touches nothing outside a temporary
# directory.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
duration=${DURATION:-8}
threads=${THREADS:-4}
server_threads=${SERVER_THREADS:-$threads}
server_bin=$build/server/app/arbolada-server
seed_bin=$build/bench/server/server-bench-seed
for tool in wrk nginx openssl curl; do
    command -v "$tool" >/dev/null || { echo "load.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$server_bin" ] && [ -x "$seed_bin" ] || { echo "load.sh: build $build first" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

tmp=$(mktemp -d /tmp/arbolada-load-XXXXXX)
server_pid=""
nginx_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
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
"$server_bin" --db "sqlite:$tmp/bench.db" --listen "127.0.0.1:$server_port" \
    --cert "$tmp/cert.pem" --key "$tmp/key.pem" --threads "$server_threads" \
    --set access_log=off >"$tmp/server.log" 2>&1 &
server_pid=$!
base=https://127.0.0.1:$server_port
for _ in $(seq 100); do
    curl -skf "$base/health" >/dev/null 2>&1 && break
    sleep 0.1
done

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
nginx -e "$tmp/nginx/error.log" -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -g 'daemon off;' &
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
    out=$(wrk -t"$threads" -c"$2" -d"${duration}s" --timeout 10s -s "$tmp/latency.lua" "$1" 2>&1)
    local rps pct errors non2xx
    rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
    pct=$(awk '$1 == "PCT" {printf "%.2f %.2f %.2f", $2 / 1000, $3 / 1000, $4 / 1000}' <<<"$out")
    errors=$(awk '/Socket errors:/ {gsub(",", ""); print $4 + $6 + $8 + $10}' <<<"$out")
    non2xx=$(awk '/Non-2xx/ {print $NF}' <<<"$out")
    echo "${rps:-0} ${pct:-? ? ?} ${errors:-0} ${non2xx:-0}"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $threads threads each"
printf "\n%-15s %5s | %10s %6s %6s %7s %5s | %10s %6s %6s %7s %5s | %5s %5s\n" "reply" "conns" \
    "server rps" "p50" "p99" "p99.9" "err" "nginx rps" "p50" "p99" "p99.9" "err" "rps%" "p99x"
for conns in 256 1000; do
    for name in players clans; do
        path=$users_path
        [ "$name" = clans ] && path=$clans_path
        read -r s_rps s_p50 s_p99 s_p999 s_err s_bad <<<"$(run "$base$path" "$conns")"
        read -r n_rps n_p50 n_p99 n_p999 n_err n_bad <<<"$(run "https://127.0.0.1:$nginx_port$path" "$conns")"
        ratio=$(awk -v a="$s_rps" -v b="$n_rps" 'BEGIN { if (b > 0) printf "%.0f", 100 * a / b; else print "?" }')
        p99x=$(awk -v a="$s_p99" -v b="$n_p99" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }')
        printf "%-15s %5s | %10s %6s %6s %7s %5s | %10s %6s %6s %7s %5s | %5s %5s\n" "$name ranking" \
            "$conns" "$s_rps" "$s_p50" "$s_p99" "$s_p999" "$((s_err + s_bad))" "$n_rps" "$n_p50" \
            "$n_p99" "$n_p999" "$((n_err + n_bad))" "$ratio" "$p99x"
    done
done
echo "(latencies in ms; err = socket errors and non-2xx replies)"
