#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the normal build, then the sanitizer
# build (AddressSanitizer, UndefinedBehaviorSanitizer, leak checks) on the same suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
jobs=$(nproc)
start=$(date +%s)

bash "$here/scripts/build.sh" "$here/build" -DZV_WERROR=ON
ctest --test-dir "$here/build" --output-on-failure -j"$jobs"

if [[ "${ZV_SKIP_SANITIZE:-0}" != 1 ]]; then
  bash "$here/scripts/build.sh" "$here/build-asan" -DZV_SANITIZE=ON -DZV_WERROR=ON -DZV_FUZZ=OFF -DZV_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$here/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$here/build-asan" --output-on-failure -j"$jobs" -LE fuzz
fi
echo "test.sh: done in $(( $(date +%s) - start )) s"
