#!/usr/bin/env bash
# bench/cluster/scale.sh [BUILD_DIR] — what adding service hosts buys, on a cluster of
# scripts/cluster (needs root): 100,000 players (half in 5,000 clans) on the three PostgreSQL
# nodes, then with 1, 2 and 4 service hosts behind HAProxy (the others held in maintenance),
# wrk from the client host for DURATION seconds each (default 10):
#   - the players' ranking at 256 keep-alive connections, and at 1,000 (its p50 and p99);
#   - score reports (actualizarPuntaje for random players) at 64 connections;
# next to the same load sent straight to one service host with no balancer (plain HTTP; the
# balancer's leg is HTTPS, as players reach it), and the ranking's bytes from nginx on that host
# at 1,000 connections. Each service host has SVC_CPUS cores of its own where the machine has
# enough (default 1), so the figures per service core are printed too; HAProxy has LB_CPUS
# (default 1), which bounds the rankings through it. The service runs with
# auth=open here (wrk sends no sessions). About three minutes.
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
duration=${DURATION:-10}
export ARBOLADA_CLUSTER=${ARBOLADA_CLUSTER:-arbs$$}
export ARBOLADA_BUILD_DIR=$build
export SERVICE_SETTINGS="auth=open ${SERVICE_SETTINGS:-}"
seed_bin=$build/bench/server/server-bench-seed
[ -x "$seed_bin" ] || { echo "scale: $seed_bin is missing (scripts/build release)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "scale: wrk is missing (scripts/install-deps)" >&2; exit 1; }
cluster() { scripts/cluster "$@"; }
tmp=$(mktemp -d /tmp/arbolada-scale-XXXXXX)
nginx_pid=""
cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
    cluster down >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT

cluster up --hosts 4
eval "$(cluster env)"
client() { cluster exec client "$@"; }
echo "seeding 100000 players and 5000 clans..."
client env PGPASSFILE="$CLUSTER_PGPASSFILE" "$seed_bin" --db "$CLUSTER_DATABASE" --players 100000 \
    --clans 5000 >/dev/null
read -r -a services <<<"$CLUSTER_SERVICES"
ranking=/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/getRankingFromUser
report=/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/actualizarPuntaje

cat >"$tmp/latency.lua" <<'LUA'
done = function(summary, latency, requests)
    io.write(string.format("PCT %d %d\n", latency:percentile(50), latency:percentile(99)))
end
LUA
cat >"$tmp/report.lua" <<'LUA'
math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
request = function()
    local body = '{"id":"' .. math.random(1, 100000) .. '","puntaje":"1200"}'
    return wrk.format("POST", nil, {["Content-Type"] = "application/json"}, body)
end
done = function(summary, latency, requests)
    io.write(string.format("PCT %d %d\n", latency:percentile(50), latency:percentile(99)))
end
LUA
chmod 644 "$tmp"/*.lua

# One wrk run from the client host: prints "requests/s p50 p99 errors" (latencies in ms).
run() { # URL CONNECTIONS [SCRIPT]
    local out threads=3
    [ "$2" -lt "$threads" ] && threads=$2
    out=$(client wrk -t"$threads" -c"$2" -d"${duration}s" --timeout 10s -s "${3:-$tmp/latency.lua}" "$1" 2>&1)
    local rps pct errors
    rps=$(awk '/^Requests\/sec:/ {printf "%.0f", $2}' <<<"$out")
    pct=$(awk '$1 == "PCT" {printf "%.2f %.2f", $2 / 1000, $3 / 1000}' <<<"$out")
    errors=$(awk '/Socket errors:|Non-2xx/ {gsub(",", ""); for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+$/) n += $i} END {print n + 0}' <<<"$out")
    echo "${rps:-0} ${pct:-? ?} ${errors:-0}"
}

# The ranking's bytes from nginx on svc1 (same host, plain HTTP), for the tail at 1,000.
mkdir -p "$tmp/www$(dirname "$ranking")" "$tmp/nginx"
client curl -sf "http://${services[0]}$ranking" >"$tmp/www$ranking"
cat >"$tmp/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $tmp/nginx/body;
    proxy_temp_path $tmp/nginx/proxy;
    fastcgi_temp_path $tmp/nginx/fastcgi;
    uwsgi_temp_path $tmp/nginx/uwsgi;
    scgi_temp_path $tmp/nginx/scgi;
    keepalive_requests 1000000;
    server {
        listen ${services[0]%:*}:8081;
        root $tmp/www;
        default_type application/json;
    }
}
CONF
chmod -R a+rX "$tmp"
svc1_cpus=$(awk '$1 == "svc1" {print $2}' "/tmp/arbolada-cluster-$ARBOLADA_CLUSTER/cpus" 2>/dev/null || true)
pin=()
[ -n "$svc1_cpus" ] && pin=(taskset -c "$svc1_cpus")
cluster exec svc1 "${pin[@]}" nginx -e "$tmp/nginx/error.log" -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" \
    -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 1 50); do client curl -sf -o /dev/null "http://${services[0]%:*}:8081$ranking" && break; sleep 0.1; done

cores_per_host=${SVC_CPUS:-1}
pinned=$([ -s "/tmp/arbolada-cluster-$ARBOLADA_CLUSTER/cpus" ] && echo "pinned, $cores_per_host core(s) per service host" || echo "not pinned")
echo "load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores ($pinned); ${duration} s a run, wrk with 3 threads"
printf "\n%-26s | %-27s | %-27s | %-27s | %s\n" "" "ranking, 256 connections" "ranking, 1,000 connections" "score reports, 64 conns" "per service core"
printf "%-26s | %9s %8s %8s | %9s %8s %8s | %9s %8s %8s | %9s %9s\n" "setup" "req/s" "p50 ms" "p99 ms" \
    "req/s" "p50 ms" "p99 ms" "req/s" "p50 ms" "p99 ms" "rankings" "reports"
row() { # LABEL HOSTS URL
    local label=$1 hosts=$2 url=$3 a b c
    read -r a1 a2 a3 _ <<<"$(run "$url$ranking" 256)"
    read -r b1 b2 b3 _ <<<"$(run "$url$ranking" 1000)"
    read -r c1 c2 c3 _ <<<"$(run "$url$report" 64 "$tmp/report.lua")"
    printf "%-26s | %9s %8s %8s | %9s %8s %8s | %9s %8s %8s | %9.0f %9.0f\n" "$label" "$a1" "$a2" "$a3" \
        "$b1" "$b2" "$b3" "$c1" "$c2" "$c3" "$(bc -l <<<"$a1 / ($hosts * $cores_per_host)")" \
        "$(bc -l <<<"$c1 / ($hosts * $cores_per_host)")"
    last_rank=$a1
    last_report=$c1
}
read -r n1 n2 n3 _ <<<"$(run "http://${services[0]%:*}:8081$ranking" 1000)"
printf "%-26s | %9s %8s %8s | %9s %8s %8s |\n" "nginx on svc1, same bytes" "" "" "" "$n1" "$n2" "$n3"
row "svc1 alone, no balancer" 1 "http://${services[0]}"
declare -A rank report
for hosts in 1 2 4; do
    for ((i = 1; i <= 4; i++)); do
        state=ready
        [ "$i" -gt "$hosts" ] && state=maint
        cluster exec lb /usr/bin/python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(sys.argv[2].encode()); s.recv(4096)
' "/tmp/arbolada-cluster-$ARBOLADA_CLUSTER/lb/haproxy.sock" "set server arbolada/svc$i state $state"$'\n'
    done
    sleep 3
    row "$hosts host(s) behind HAProxy" "$hosts" "$CLUSTER_BALANCER"
    rank[$hosts]=$last_rank
    report[$hosts]=$last_report
done
echo
for hosts in 2 4; do
    printf "%d hosts: rankings %.2f of linear (%d × one host's), score reports %.2f of linear\n" \
        "$hosts" "$(bc -l <<<"${rank[$hosts]} / ($hosts * ${rank[1]})")" "$hosts" \
        "$(bc -l <<<"${report[$hosts]} / ($hosts * ${report[1]})")"
done
