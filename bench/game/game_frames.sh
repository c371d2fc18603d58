#!/usr/bin/env bash
# The frame times of the whole game: the runner plays tests/game/playbacks/full_game.txt
# headless on Mesa's software renderer (llvmpipe on LP_NUM_THREADS threads) and writes each
# frame's step, draw and present (ZV_TEST_FRAME_TIMES, the wait left out); the baseline is the
# same runner stepping the game's empty room 2 for as many frames. Printed per room and, in the
# deck room, per phase (flight, hut, tunnel): the median and the 99th percentile of a frame's
# work (step + draw + present) in milliseconds, the frames over 16.7 ms, and the medians of
# the three parts. Build a Release tree and pin two cores for comparable figures:
#   bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DZV_FUZZ=OFF
#   taskset -c 0,1 bash bench/game/game_frames.sh build-release
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
rec=$build/playbacks/full_game.rec
for need in "$build/runner" "$build/datafile" "$build/data.win" "$rec"; do
  [[ -e $need ]] || { echo "game_frames: $need is missing: build the tree first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work" "$build/bench_room2.win"' EXIT

# The frames of the road's phases in the deck room (room 1), as the playback plays them: inside
# the hut, and the four warp tunnels; the rest of room 1 is flight (and the pilot on the deck).
hut="1035-2124"
tunnels="3204-3309 3833-3938 4670-4775 5080-5185"
frames=$(sed -n 's/^#! frames //p' "$src/tests/game/playbacks/full_game.txt")

# The baseline's data file: the game's own, with room 2 first in the room order.
fonts=$(sed -n 's/^ZV_BUILTIN_FONT_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
sed -E -e 's/ rooms=0,1,2,3/ rooms=2,0,1,3/' -e "s#^(include|compiled) ([a-z]+\.manifest)#\1 $src/game/\2#" \
  -e "s#=assets/#=$src/game/assets/#g" "$src/game/data.manifest" >"$work/room2.manifest"
"$build/datafile" "$work/room2.manifest" "$build/bench_room2.win" GEN="$build/gamedata" \
  FONTS="$(dirname "$fonts")" >/dev/null

run() {  # run OUT ARGS...: one run of the runner writing its frame times to OUT
  local out=$1
  shift
  (cd "$build" && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    LP_NUM_THREADS="${LP_NUM_THREADS:-2}" TZ=UTC ZV_TEST_CLOCK=1709294400 ZV_TEST_VIRTUAL_TIME=1 ZV_TEST_SEED=7 \
    ZV_TEST_MAX_FRAMES="$frames" ZV_TEST_FRAME_TIMES="$out" XDG_DATA_HOME="$work/save" \
    "$build/runner" -headless -sleepmargin 0 "$@" >"$work/console.txt" 2>&1) ||
    { echo "game_frames: the runner failed:" >&2; tail -5 "$work/console.txt" >&2; exit 1; }
}

echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg), affinity: $(taskset -pc $$ | sed 's/.*: //')"
run "$work/game.txt" -game "$build/data.win" -playback "$rec"
played=$(($(wc -l <"$work/game.txt") - 1))
frames=$played run "$work/base.txt" -game "$build/bench_room2.win"
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work/game.txt" "$work/base.txt" "$hut" "$tunnels" <<'PY'
import sys

def read(path):
    rows = []
    with open(path) as f:
        next(f)
        for line in f:
            frame, room, step, draw, present = map(int, line.split())
            rows.append((frame, room, step, draw, present))
    return rows

def ranges(text):
    return [tuple(map(int, r.split("-"))) for r in text.split()]

game, base = read(sys.argv[1]), read(sys.argv[2])
hut, tunnels = ranges(sys.argv[3]), ranges(sys.argv[4])

def phase(frame):
    if any(a <= frame <= b for a, b in hut): return "hut"
    if any(a <= frame <= b for a, b in tunnels): return "tunnel"
    return "flight"

def pct(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]

def line(name, rows):
    work = [(s + d + p) / 1000 for _, _, s, d, p in rows]
    parts = [pct([r[i] for r in rows], 0.5) / 1000 for i in (2, 3, 4)]
    over = sum(w > 16.7 for w in work)
    print(f"{name:<22} {len(rows):>6} {pct(work, 0.5):>8.2f} {pct(work, 0.99):>8.2f} {over:>6}"
          f"   {parts[0]:>6.2f} {parts[1]:>6.2f} {parts[2]:>6.2f}")

print(f"{'':<22} {'frames':>6} {'median':>8} {'p99':>8} {'>16.7':>6}   {'step':>6} {'draw':>6} {'present':>6}  (ms)")
names = {0: "room 0 (intro)", 1: "room 1 (decks)", 2: "room 2 (empty)", 3: "room 3 (scores)"}
for room in sorted({r[1] for r in game}):
    rows = [r for r in game if r[1] == room]
    line(names.get(room, f"room {room}"), rows)
    if room == 1:
        for ph in ("flight", "hut", "tunnel"):
            sub = [r for r in rows if phase(r[0]) == ph]
            if sub: line("  " + ph, sub)
line("whole game", game)
line("baseline: empty room 2", base)
PY
