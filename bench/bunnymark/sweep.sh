#!/usr/bin/env bash
# Sweeps the bunny count (doubling from 500) for 2 x 2 and 32 x 32 sprites and prints the
# largest count that holds 60 frames a second (median frame time at most 16.67 ms) for the
# runner, then runs the raw GL loop of sprites_bench. Pin it to two cores
# for comparable figures:  taskset -c 0,1 bash bench/bunnymark/sweep.sh [build-dir]
set -euo pipefail
build=${1:-build}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
echo "cores: $(nproc)"
for size in 2 32; do
  best=0
  n=500
  while ((n <= 1048576)); do
    line=$("$build/bench/bunnymark" -game "$build/bench/bunnymark$size.win" -bunnies "$n" 2>/dev/null |
      grep '^frames' || true)
    median=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$line")
    echo "size $size bunnies $n: ${line:-no result}"
    [[ -n "$median" ]] || break
    awk -v m="$median" 'BEGIN { exit !(m <= 16.667) }' || break
    best=$n
    n=$((n * 2))
  done
  echo "runner, ${size}x${size}: largest count at 60 fps $best"
done
# The raw GL loop at the same sizes (its sprites land at random places each frame).
for size in 2 32; do
  echo "raw loop, ${size}x${size}:"
  ZV_SPRITE_SIZE=$size "$build/bench/sprites_bench" --benchmark_filter=BM_SpritesAt60fps 2>/dev/null | tail -1 || true
done
