#!/usr/bin/env bash
# bench/server/writes.sh [BUILD_DIR] — score reports (actualizarPuntaje) per second on
# PostgreSQL next to pgbench running the same single-row UPDATE, at 64 concurrent clients.
# Run it under scripts/with-postgres (it needs ARBOLADA_TEST_PG_URL). Seeds 100,000 players
# (50,000 in 5,000 clans, the rest in none) into a database of its own, then measures, DURATION
# seconds each (default 8):
#   - pgbench -c 64: UPDATE users SET puntaje = puntaje + 1 WHERE id = random player, and
#     pgbench with as many connections as each db_threads gives one process's writes;
#   - one server process (plain HTTP, loopback), wrk with 64 connections POSTing reports for
#     random players, at db_threads 2, 4, 8 and 16 (DB_THREADS to choose), with auth=open and
#     with sessions (auth=required: each report carries its player's session, as the game's do),
#     the two taking turns;
#   - two server processes on the same database, 32 connections each.
# Half the reports go to clan members (the clan-sum trigger runs), half to players in no clan.
# ENGINE=sqlite measures the same on a SQLite file instead (no PostgreSQL needed), held against
# server-bench-update-loop: the same UPDATE in a plain loop, on one connection and on 64.
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
duration=${DURATION:-8}
clients=${CLIENTS:-64}
db_threads_list=${DB_THREADS:-2 4 8 16}
server_bin=$build/server/app/arbolada-server
seed_bin=$build/bench/server/server-bench-seed
loop_bin=$build/bench/server/server-bench-update-loop
engine=${ENGINE:-postgres}
tools=(wrk curl)
if [ "$engine" = postgres ]; then
    [ -n "${ARBOLADA_TEST_PG_URL:-}" ] || { echo "writes.sh: run under scripts/with-postgres" >&2; exit 1; }
    tools+=(pgbench psql)
fi
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "writes.sh: $tool is missing" >&2; exit 1; }
done
tmp=$(mktemp -d /tmp/arbolada-writes-XXXXXX)
pids=()
name=arbolada_writes_$$
if [ "$engine" = postgres ]; then
    url=${ARBOLADA_TEST_PG_URL%/*}/$name
else
    url=sqlite:$tmp/writes.db
fi
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    if [ "$engine" = postgres ]; then
        psql -q "$ARBOLADA_TEST_PG_URL" -c "DROP DATABASE IF EXISTS $name WITH (FORCE)" >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

[ "$engine" = postgres ] && psql -q "$ARBOLADA_TEST_PG_URL" -c "CREATE DATABASE $name" >/dev/null
echo "seeding 100000 players and 5000 clans..."
"$seed_bin" --db "$url" --players 100000 --clans 5000 --sessions 100000
if [ "$engine" = postgres ]; then
    max_conn=$(psql -qAt "$url" -c "SHOW max_connections")
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; PostgreSQL max_connections $max_conn"
else
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; SQLite"
fi

cat >"$tmp/update.sql" <<'SQL'
\set id random(1, 100000)
UPDATE users SET puntaje = puntaje + 1 WHERE id = :id;
SQL
cat >"$tmp/report.lua" <<'LUA'
math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
request = function()
    local body = '{"id":"' .. math.random(1, 100000) .. '","puntaje":"1200"}'
    return wrk.format("POST", nil, {["Content-Type"] = "application/json"}, body)
end
LUA
# The same reports, each with its player's session (the seed's bench-ID tokens).
cat >"$tmp/session-report.lua" <<'LUA'
math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
request = function()
    local id = math.random(1, 100000)
    local body = '{"id":"' .. id .. '","puntaje":"1200"}'
    return wrk.format("POST", nil, {["Content-Type"] = "application/json",
        ["X-Arbolada-Session"] = "bench-" .. id}, body)
end
LUA
path=/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/actualizarPuntaje

if [ "$engine" = postgres ]; then
    reference=$(pgbench -n -c "$clients" -j 8 -T "$duration" -f "$tmp/update.sql" "$url" 2>/dev/null |
        awk '/^tps/ {print $3; exit}')
    printf "\n%-34s %10s %7s\n" "writer" "per second" "of pgbench"
    printf "%-34s %10.0f %7s\n" "pgbench -c $clients (same UPDATE)" "$reference" "100 %"
else
    # The floor is the faster of the plain loops; both are shown.
    loop_one=$("$loop_bin" --db "$url" --players 100000 --clients 1 --seconds "$duration" | awk '{print $1}')
    loop_many=$("$loop_bin" --db "$url" --players 100000 --clients "$clients" --seconds "$duration" |
        awk '{print $1}')
    reference=$(awk -v a="$loop_one" -v b="$loop_many" 'BEGIN { print (a > b ? a : b) }')
    printf "\n%-34s %10s %7s\n" "writer" "per second" "of loop"
    printf "%-34s %10.0f %6.0f %%\n" "plain UPDATE loop, 1 connection" "$loop_one" \
        "$(awk -v a="$loop_one" -v b="$reference" 'BEGIN { print 100 * a / b }')"
    printf "%-34s %10.0f %6.0f %%\n" "plain UPDATE loop, $clients connections" "$loop_many" \
        "$(awk -v a="$loop_many" -v b="$reference" 'BEGIN { print 100 * a / b }')"
fi

start_server() {  # PORT DB_THREADS [AUTH]
    "$server_bin" --db "$url" --listen "127.0.0.1:$1" --plain --threads "${SERVER_THREADS:-4}" \
        --set access_log=off --set "db_threads=$2" --set max_score=100000000 \
        --set "auth=${3:-open}" --set rate_limit=0 >"$tmp/server-$1.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        if curl -sf "http://127.0.0.1:$1/health" >/dev/null 2>&1; then
            # Every report must be granted (a refusal is far cheaper than a write).
            curl -s -H "X-Arbolada-Session: bench-1" -d '{"id":"1","puntaje":"1200"}' \
                "http://127.0.0.1:$1$path" |
                grep -q '10' || { echo "writes.sh: a report was not granted" >&2; exit 1; }
            return
        fi
        sleep 0.1
    done
    echo "writes.sh: server on $1 did not start" >&2; cat "$tmp/server-$1.log" >&2; exit 1
}
stop_servers() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    pids=()
}
rps() {  # URL CONNECTIONS [SCRIPT]
    wrk -t4 -c"$2" -d"${duration}s" --timeout 10s -s "$tmp/${3:-report}.lua" "$1" 2>&1 |
        awk '/^Requests\/sec:/ {print $2}'
}

port=$((20000 + RANDOM % 20000))
for threads in $db_threads_list; do
    if [ "$engine" = postgres ]; then
        # pgbench holding as many connections as one process's writes: the same statements in
        # flight.
        same=$(pgbench -n -c "$threads" -j "$((threads < 8 ? threads : 8))" -T "$duration" \
            -f "$tmp/update.sql" "$url" 2>/dev/null | awk '/^tps/ {print $3; exit}')
        printf "%-34s %10.0f %6.0f %%\n" "pgbench -c $threads" "$same" \
            "$(awk -v a="$same" -v b="$reference" 'BEGIN { print 100 * a / b }')"
    fi
    start_server "$port" "$threads"
    one=$(rps "http://127.0.0.1:$port$path" "$clients")
    stop_servers
    printf "%-34s %10.0f %6.0f %%\n" "1 process, db_threads $threads" "$one" \
        "$(awk -v a="$one" -v b="$reference" 'BEGIN { print 100 * a / b }')"
    start_server "$port" "$threads" required
    sessions=$(rps "http://127.0.0.1:$port$path" "$clients" session-report)
    stop_servers
    printf "%-34s %10.0f %6.0f %%   %3.0f %% of auth=open\n" "  the same with sessions" \
        "$sessions" "$(awk -v a="$sessions" -v b="$reference" 'BEGIN { print 100 * a / b }')" \
        "$(awk -v a="$sessions" -v b="$one" 'BEGIN { print (b > 0 ? 100 * a / b : 0) }')"
    start_server "$port" "$threads"
    start_server "$((port + 1))" "$threads"
    rps "http://127.0.0.1:$port$path" "$((clients / 2))" >"$tmp/a" &
    first=$!
    rps "http://127.0.0.1:$((port + 1))$path" "$((clients / 2))" >"$tmp/b"
    wait "$first"
    two=$(awk '{s += $1} END {print s}' "$tmp/a" "$tmp/b")
    stop_servers
    printf "%-34s %10.0f %6.0f %%\n" "2 processes, db_threads $threads" "$two" \
        "$(awk -v a="$two" -v b="$reference" 'BEGIN { print 100 * a / b }')"
done
