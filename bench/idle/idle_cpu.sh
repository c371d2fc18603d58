#!/usr/bin/env bash
# The processor share and the frame times of the real runner holding an empty room at 60
# frames a second, under one Xvfb (SDL's x11 driver, Mesa's llvmpipe on LP_NUM_THREADS
# threads). Each build directory given (default: build) runs RUNS times (default 3) for
# FRAMES frames (default 600), the builds taking turns, so that load from other processes
# falls on each alike; the processor share is user plus system time over the run's wall
# time, as /usr/bin/time measures them. Pin it for comparable figures:
#   taskset -c 0,1 bash bench/idle/idle_cpu.sh build-bench /path/to/other/build-bench
set -euo pipefail
builds=("$@")
((${#builds[@]})) || builds=(build)
RUNS=${RUNS:-3} FRAMES=${FRAMES:-600}
if [[ -z "${IDLE_INNER:-}" ]]; then
  export IDLE_INNER=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LP_NUM_THREADS=${LP_NUM_THREADS:-2} RUNS FRAMES
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "${builds[@]}"
fi
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg), frames: $FRAMES, runs: $RUNS"
for run in $(seq "$RUNS"); do
  for build in "${builds[@]}"; do
    out=$(/usr/bin/time -f "time %e %U %S" "$build/bench/idle_room" -game "$build/bench/idle.win" \
      -frames "$FRAMES" 2>&1 || true)
    frames=$(grep '^frames' <<<"$out" || echo "no frames line")
    cpu=$(sed -n 's/^time \([0-9.]*\) \([0-9.]*\) \([0-9.]*\)$/\1 \2 \3/p' <<<"$out" |
      awk '{ if ($1 > 0) printf "%.0f%%", 100 * ($2 + $3) / $1; else print "-" }')
    echo "run $run $build: cpu ${cpu:-?} of a core; $frames"
  done
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
