#!/usr/bin/env bash
# Every speed figure the tree is held to, in one run: the bunnymark beside the raw GL loop and
# the peer engine (bench/bunnymark/anchors.sh), the Google Benchmark figures (the interpreter,
# the vertex and buffer writers, instance_exists, collision growth, map finds, the deck room) and
# the idle room's processor share (bench/idle/idle_cpu.sh); each on two pinned cores and on all
# cores. With BASE=<another build dir> that build runs in the same turns: a change's before and
# after. Nothing else should run meanwhile (a build or a test run moves every figure).
#   BASE=/path/to/base/build bash bench/aims.sh [build-dir] [out-dir]
# env: TWO_CORES (taskset list, default the last two cores), ALL_CORES (default every core),
#      QUICK=1 (fewer runs and Ns: a check that the run works, not figures to quote).
# The figures go to out-dir (default a new folder under /tmp), one file a part, and a summary of
# the ratios the aims name to out-dir/summary.txt (also printed at the end).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-$(mktemp -d /tmp/aims.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cores=$(nproc --all)
two=${TWO_CORES:-$((cores - 2)),$((cores - 1))}
all=${ALL_CORES:-0-$((cores - 1))}
base=""
if [[ -n "${BASE:-}" ]]; then
  base=$(cd "$BASE" && pwd)
fi
quick=${QUICK:-}
log() { echo "$(date -u +%T) $*" | tee -a "$out/progress"; }

# The bunnymark: small N with many runs of 1,000 frames, large N with fewer runs of 300.
bunnies() { # tag cpus size ns runs frames
  log "bunnymark $1 (cores $2, size $3, N $4)"
  local env=(CPUS="$2" SIZES="$3" NS="$4" RUNS="$5" FRAMES="$6")
  [[ -n "$base" ]] && env+=(BASE="$base")
  env "${env[@]}" bash "$here/bench/bunnymark/anchors.sh" "$build" >"$out/bunnymark_$1.txt" 2>"$out/bunnymark_$1.err"
}
for set in "2c:$two" "all:$all"; do
  tag=${set%%:*} cpus=${set#*:}
  if [[ -n "$quick" ]]; then
    bunnies "${tag}_2" "$cpus" 2 "1 500" 1 200
    bunnies "${tag}_32" "$cpus" 32 "1000" 1 100
  else
    bunnies "${tag}_2small" "$cpus" 2 "1 500 1000 2000 4000" 9 1000
    bunnies "${tag}_2mid" "$cpus" 2 "8000 16000" 5 300
    bunnies "${tag}_2big" "$cpus" 2 "32000 64000" 3 300
    bunnies "${tag}_32" "$cpus" 32 "1000 2000 4000 8000" 5 300
  fi
done

# The Google Benchmark figures, builds and core sets taking turns round by round. The GL ones
# draw under one Xvfb.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2} SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
benchmark() { # rounds binary filter
  local rounds=$1
  [[ -n "$quick" ]] && rounds=1
  log "benchmark $2 ($3), $rounds rounds"
  local builds=("lead:$build")
  [[ -n "$base" ]] && builds+=("base:$base")
  for r in $(seq "$rounds"); do
    for b in "${builds[@]}"; do
      for set in "2c:$two" "all:$all"; do
        echo "== $2 round $r ${b%%:*} ${set%%:*}" >>"$out/benchmarks.txt"
        (cd "${b#*:}/bench" && taskset -c "${set#*:}" "./$2" --benchmark_filter="$3" 2>&1 |
          grep -vE '^\*\*\*|^Run on|^CPU Caches|^  L[123]|^Load Average|^---|^Benchmark ' >>"$out/benchmarks.txt") || true
      done
    done
  done
}
benchmark 5 bytecode_bench 'Fib27|FloatLoop|ScriptCalls'
benchmark 2 vertex_buffer_bench 'Ratio'
benchmark 2 buffer_bench 'Ratio'
benchmark 2 gamebi_bench 'ExistsRatio'
benchmark 2 collision_bench 'Growth'
benchmark 2 ds_map_bench 'FindSizedRatio'
benchmark 3 deckroom_bench 'DeckRoom'

log "idle room"
idle_builds=("$build")
[[ -n "$base" ]] && idle_builds+=("$base")
idle_runs=3
[[ -n "$quick" ]] && idle_runs=1
RUNS=$idle_runs taskset -c "$two" bash "$here/bench/idle/idle_cpu.sh" "${idle_builds[@]}" >"$out/idle_2c.txt" 2>&1 || true
RUNS=$idle_runs taskset -c "$all" bash "$here/bench/idle/idle_cpu.sh" "${idle_builds[@]}" >"$out/idle_all.txt" 2>&1 || true
log "done"
bash "$here/bench/aims_summary.sh" "$out" | tee "$out/summary.txt"
