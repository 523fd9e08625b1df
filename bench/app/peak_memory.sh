#!/usr/bin/env bash
# bench/app/peak_memory.sh — peak memory of the game with a window over a whole game.
# Runs build/release/game/app/arbolada under a virtual display (xvfb-run) with
# bench/app/whole_game.txt and prints the peak resident size, with the default renderer and
# with SDL's software renderer. Build the release tree first.
set -euo pipefail
cd "$(dirname "$0")/../.."
game=build/release/game/app/arbolada
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Peak resident size in kB of one run; extra arguments go to the game.
peak() {
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s "-screen 0 800x1400x24" \
        /usr/bin/time -f "%M" "$game" --fast --script bench/app/whole_game.txt --data-dir "$data" \
        "$@" 2>&1 >/dev/null | tail -1
}
out=$(peak)
echo "peak memory with a window over a whole game: $((out / 1024)) MB (${out} kB)"
# The same with SDL's software renderer (no GL driver loaded), for comparison.
out=$(peak --set render.driver=software)
echo "the same with render.driver=software: $((out / 1024)) MB (${out} kB)"
