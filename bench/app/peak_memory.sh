#!/usr/bin/env bash
# bench/app/peak_memory.sh — peak memory of the game with a window over a whole game.
# Runs build/release/game/app/arbolada under a virtual display (xvfb-run) with
# bench/app/whole_game.txt and prints the peak resident size, with the default renderer and
# with SDL's software renderer, then with the software renderer at 720 × 1280 and at
# 1080 × 2400 next to the bare SDL2 program (app_bare_window) at the same size. Build the
# release tree first; GAME and BARE name other builds of the two programs.
case "${1:-}" in -h | --help) exec "$(dirname "$0")/../../scripts/header-help" "$0" ;; esac
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${PEAK_MEMORY_INNER:-}" ]; then
    export PEAK_MEMORY_INNER=1
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
    exec xvfb-run -a -s "-screen 0 1200x2500x24" "$0" "$@"
fi
game=${GAME:-build/release/game/app/arbolada}
bare=${BARE:-build/release/bench/app/app_bare_window}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Peak resident size in kB of a command.
peak_kb() {
    /usr/bin/time -f "%M" -o "$data/time" "$@" >/dev/null 2>&1 || true
    tail -1 "$data/time"
}
# Peak resident size in kB of one whole game; extra arguments go to the game.
peak() {
    rm -rf "$data/game"
    peak_kb "$game" --fast --script bench/app/whole_game.txt --data-dir "$data/game" "$@"
}
out=$(peak)
echo "peak memory with a window over a whole game: $((out / 1024)) MB (${out} kB)"
# The same with SDL's software renderer (no GL driver loaded), for comparison.
out=$(peak --set render.driver=software)
echo "the same with render.driver=software: $((out / 1024)) MB (${out} kB)"
# A tall phone's screen holds 2.8 times the pixels: the game should need about a few screens
# of pixels more, not many.
for size in 720x1280 1080x2400; do
    g=$(peak --set render.driver=software --size "$size")
    b=$(peak_kb "$bare" --software --seconds 3 --size "$size")
    echo "at $size with render.driver=software: game $((g / 1024)) MB, bare program" \
        "$((b / 1024)) MB, the game $(((g - b) / 1024)) MB more"
done
