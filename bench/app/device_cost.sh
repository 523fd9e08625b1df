#!/usr/bin/env bash
# bench/app/device_cost.sh — the game's cost on a device, next to a bare SDL2 program that only
# clears its window at 60 Hz (app_bare_window), all in the same run under one virtual display:
#   - idle main menu: CPU (cores) with render.driver=auto, =software and =accelerated, and
#     headless on the real clock, each next to the bare program (GL unless software);
#   - peak memory over a whole game (bench/app/whole_game.txt) with both drivers, next to the
#     bare program running as long;
#   - exec to first frame, first start (empty data folder) and later start, next to the bare
#     program (median of RUNS).
# Build the release tree first. IDLE_SECONDS (10) and RUNS (5) change the lengths; GAME and BARE
# name other builds of the two programs.
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DEVICE_COST_INNER:-}" ]; then
    export DEVICE_COST_INNER=1
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
    exec xvfb-run -a -s "-screen 0 1200x2500x24" "$0" "$@"
fi

game=${GAME:-build/release/game/app/arbolada}
bare=${BARE:-build/release/bench/app/app_bare_window}
idle=${IDLE_SECONDS:-10}
runs=${RUNS:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ticks=$(getconf CLK_TCK)

# CPU ticks (user + system) a process has used so far.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Cores used by a command between 8 s after its start (the menu is up) and 8 + idle s; the
# command is then stopped with SIGTERM.
idle_cores() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 8
    local a b
    a=$(cpu_ticks $pid)
    sleep "$idle"
    b=$(cpu_ticks $pid)
    kill -TERM $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v t="$ticks" -v s="$idle" 'BEGIN {printf "%.3f", (b - a) / t / s}'
}

# Peak resident size in kB of a command.
peak_kb() {
    /usr/bin/time -f "%M" -o "$tmp/time" "$@" >/dev/null 2>&1 || true
    tail -1 "$tmp/time"
}

# Median wall time in ms of RUNS runs of a command.
median_ms() {
    local i times=()
    for ((i = 0; i < runs; i++)); do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }

echo "== idle main menu, CPU in cores over ${idle} s =="
for driver in auto software accelerated; do
    flag=""
    [ "$driver" = software ] && flag="--software"
    b=$(idle_cores "$bare" $flag --seconds 1000)
    g=$(idle_cores "$game" --data-dir "$tmp/idle-$driver" --set render.driver=$driver)
    echo "render.driver=$driver: game $g, bare $b, ratio $(ratio "$g" "$b")"
done
h=$(idle_cores "$game" --headless --data-dir "$tmp/idle-headless")
echo "headless on the real clock: game $h"

echo "== peak memory over a whole game =="
for driver in auto software; do
    flag=""
    [ "$driver" = software ] && flag="--software"
    b=$(peak_kb "$bare" $flag --seconds 3)
    g=$(peak_kb "$game" --fast --script bench/app/whole_game.txt --data-dir "$tmp/peak-$driver" \
        --set render.driver=$driver)
    echo "render.driver=$driver: game $((g / 1024)) MB, bare $((b / 1024)) MB, ratio $(ratio "$g" "$b")"
done

echo "== exec to first frame, median of ${runs} =="
echo quit >"$tmp/quit.txt"
for driver in auto software; do
    flag=""
    [ "$driver" = software ] && flag="--software"
    b=$(median_ms "$bare" $flag)
    # a first start: an empty data folder each time
    first=()
    for ((i = 0; i < runs; i++)); do
        rm -rf "$tmp/first"
        first+=($(runs=1 median_ms "$game" --script "$tmp/quit.txt" --data-dir "$tmp/first" \
            --set render.driver=$driver))
    done
    f=$(printf '%s\n' "${first[@]}" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    # later starts: the data folder of the first
    l=$(median_ms "$game" --script "$tmp/quit.txt" --data-dir "$tmp/first" --set render.driver=$driver)
    echo "render.driver=$driver: first start $f ms, later start $l ms, bare $b ms," \
        "ratios $(ratio "$f" "$b") / $(ratio "$l" "$b")"
done
