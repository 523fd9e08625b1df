#!/usr/bin/env bash
# bench/cluster/scale.sh [BUILD_DIR] — what adding service hosts buys, on a cluster of
# scripts/cluster (needs root): 100,000 players (half in 5,000 clans) on the three PostgreSQL
# nodes, then with 1, 2 and 4 service hosts behind HAProxy (the others held in maintenance),
# wrk from the client host for DURATION seconds each (default 10):
#   - the players' ranking at 256 keep-alive connections, and at 1,000 (its p50 and p99);
#   - score reports (actualizarPuntaje for random players) at 64 connections;
# next to the same load sent straight to one service host with no balancer (plain HTTP; the
# balancer's leg is HTTPS, as players reach it), and the ranking's bytes from nginx on that host
# at 1,000 connections. The same hosts are also measured through a plain-HTTP frontend of the
# same HAProxy (a benchmark's own, never the players'), which tells the balancer's TLS apart from
# what the service hosts add. Each host is pinned to cores of its own: SVC_CPUS per service host
# (default 1), LB_CPUS for HAProxy (default 4, a thread on each), DB_CPUS per database node
# (default 1) and CLIENT_CPUS for wrk (default 4, a wrk thread on each): 15 cores. Each row also
# gives what a core does, from the CPU time the service hosts, the balancer and the primary's
# node used during the run (requests per core-second: on a machine shared with other work, whose
# threads run on the same cores, these hold where requests per second do not), the requests per
# second per service core, and the machine's load average as the row began. The service runs with auth=open here
# (wrk sends no sessions). About five minutes.
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
duration=${DURATION:-10}
export ARBOLADA_CLUSTER=${ARBOLADA_CLUSTER:-arbs$$}
export ARBOLADA_BUILD_DIR=$build
export SERVICE_SETTINGS="auth=open ${SERVICE_SETTINGS:-}"
export SVC_CPUS=${SVC_CPUS:-1} LB_CPUS=${LB_CPUS:-4} DB_CPUS=${DB_CPUS:-1} CLIENT_CPUS=${CLIENT_CPUS:-4}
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

# The benchmark's plain frontend on the balancer, beside the players' TLS one.
cat >"$tmp/plain.cfg" <<CFG
frontend bench_plain
    bind 10.236.1.2:8080
    default_backend arbolada
CFG
chmod 644 "$tmp/plain.cfg"
export BALANCER_EXTRA_CFG=$tmp/plain.cfg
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

# CPU time (in clock ticks) the processes of HOSTS' namespaces have used so far.
ticks() { # HOST…
    local total=0 host pid
    for host in "$@"; do
        for pid in $(ip netns pids "$ARBOLADA_CLUSTER-$host" 2>/dev/null); do
            # utime and stime, the 14th and 15th fields (after the command's parenthesis).
            total=$((total + $(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{print $12 + $13}' || echo 0)))
        done
    done
    echo "$total"
}
hz=$(getconf CLK_TCK)

# One wrk run from the client host: prints "requests/s p50 p99 errors requests service_s
# balancer_s primary_s" (latencies in ms; the last three the CPU seconds the service hosts, the
# balancer and the primary's node used during the run).
run() { # URL CONNECTIONS [SCRIPT]
    local out threads=$CLIENT_CPUS primary svc=() s0 l0 p0
    [ "$2" -lt "$threads" ] && threads=$2
    primary=$(cluster primary)
    for ((i = 1; i <= 4; i++)); do svc+=("svc$i"); done
    s0=$(ticks "${svc[@]}") l0=$(ticks lb) p0=$(ticks "$primary")
    out=$(client wrk -t"$threads" -c"$2" -d"${duration}s" --timeout 10s -s "${3:-$tmp/latency.lua}" "$1" 2>&1)
    local rps pct errors total
    rps=$(awk '/^Requests\/sec:/ {printf "%.0f", $2}' <<<"$out")
    pct=$(awk '$1 == "PCT" {printf "%.2f %.2f", $2 / 1000, $3 / 1000}' <<<"$out")
    errors=$(awk '/Socket errors:|Non-2xx/ {gsub(",", ""); for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+$/) n += $i} END {print n + 0}' <<<"$out")
    total=$(awk '/ requests in / {print $1}' <<<"$out")
    echo "${rps:-0} ${pct:-? ?} ${errors:-0} ${total:-0}" \
        "$(bc -l <<<"($(ticks "${svc[@]}") - $s0) / $hz")" "$(bc -l <<<"($(ticks lb) - $l0) / $hz")" \
        "$(bc -l <<<"($(ticks "$primary") - $p0) / $hz")"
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

cores_per_host=$SVC_CPUS
pinned=$([ -s "/tmp/arbolada-cluster-$ARBOLADA_CLUSTER/cpus" ] && echo "pinned: $SVC_CPUS core(s) per service host, $LB_CPUS for HAProxy, $DB_CPUS per database node, $CLIENT_CPUS for wrk" || echo "not pinned (too few cores)")
echo "$(nproc) cores, $pinned; ${duration} s a run, wrk with $CLIENT_CPUS threads"
echo "per core-second: requests for each CPU second the service hosts, the balancer, the primary used"
echo "req/s/c: requests per second per service core; load: the machine's 1-minute load average as"
echo "the row began (other work shares the cores)"
printf "\n%-30s | %-27s | %-27s | %-27s | %-26s | %-19s | %s\n" "" "ranking, 256 connections" \
    "ranking, 1,000 connections" "score reports, 64 conns" "rankings per core-second" \
    "reports per core-s" ""
printf "%-30s | %9s %8s %8s | %9s %8s %8s | %9s %8s %8s | %8s %8s %8s | %9s %9s | %s\n" "setup" \
    "req/s" "p50 ms" "p99 ms" "req/s" "p50 ms" "p99 ms" "req/s" "p50 ms" "p99 ms" "service" \
    "balancer" "req/s/c" "service" "primary" "load"
# per REQUESTS SECONDS: requests per CPU second ("" when none was used).
per() { if [ "$(bc <<<"$2 > 0.05")" = 1 ]; then printf "%.0f" "$(bc -l <<<"$1 / $2")"; fi; }
row() { # LABEL HOSTS URL REPORTS(yes|no)
    local label=$1 hosts=$2 url=$3 load a b c=("" "" "" "" "" "" "" "")
    load=$(cut -d' ' -f1 /proc/loadavg)
    read -r -a a <<<"$(run "$url$ranking" 256)"
    read -r -a b <<<"$(run "$url$ranking" 1000)"
    [ "$4" = yes ] && read -r -a c <<<"$(run "$url$report" 64 "$tmp/report.lua")"
    printf "%-30s | %9s %8s %8s | %9s %8s %8s | %9s %8s %8s | %8s %8s %8.0f | %9s %9s | %s\n" \
        "$label" "${a[0]}" "${a[1]}" "${a[2]}" "${b[0]}" "${b[1]}" "${b[2]}" "${c[0]}" "${c[1]}" \
        "${c[2]}" "$(per "${a[4]}" "${a[5]}")" "$(per "${a[4]}" "${a[6]}")" \
        "$(bc -l <<<"${a[0]} / ($hosts * $cores_per_host)")" "$(per "${c[4]:-0}" "${c[5]:-0}")" \
        "$(per "${c[4]:-0}" "${c[7]:-0}")" "$load"
    last_rank=${a[0]}
    last_report=${c[0]}
}
load=$(cut -d' ' -f1 /proc/loadavg)
read -r n1 n2 n3 _ <<<"$(run "http://${services[0]%:*}:8081$ranking" 1000)"
printf "%-30s | %9s %8s %8s | %9s %8s %8s | %9s %8s %8s | %8s %8s %8s | %9s %9s | %s\n" \
    "nginx on svc1, same bytes" "" "" "" "$n1" "$n2" "$n3" "" "" "" "" "" "" "" "" "$load"
row "svc1 alone, no balancer" 1 "http://${services[0]}" yes
declare -A rank report plain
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
    row "$hosts host(s) behind HAProxy, TLS" "$hosts" "$CLUSTER_BALANCER" yes
    rank[$hosts]=$last_rank
    report[$hosts]=$last_report
    row "$hosts host(s) behind HAProxy, plain" "$hosts" "http://10.236.1.2:8080" no
    plain[$hosts]=$last_rank
done
echo
for hosts in 2 4; do
    printf "%d hosts: rankings %.2f of linear through TLS, %.2f through plain HTTP (%d × one host's); score reports %.2f of linear\n" \
        "$hosts" "$(bc -l <<<"${rank[$hosts]} / ($hosts * ${rank[1]})")" \
        "$(bc -l <<<"${plain[$hosts]} / ($hosts * ${plain[1]})")" "$hosts" \
        "$(bc -l <<<"${report[$hosts]} / ($hosts * ${report[1]})")"
done
