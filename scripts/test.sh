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
  # Debug keeps the assertions; -O1 makes the sanitized game playbacks fast enough for a loaded
  # 2-core machine without hiding what the sanitizers look for.
  bash "$here/scripts/build.sh" "$here/build-asan" -DZV_SANITIZE=ON -DZV_WERROR=ON -DZV_FUZZ=OFF -DZV_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g"
  # intercept_tls_get_addr=0: this toolchain's leak checker records dynamic TLS blocks from its
  # __tls_get_addr hook and, depending on the memory layout, records a bogus one that makes its
  # exit-time tracer crash ("Tracer caught signal 11"); without the hook the runs are stable.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions="$here/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$here/build-asan" --output-on-failure -j"$jobs" -LE fuzz
fi
echo "test.sh: done in $(( $(date +%s) - start )) s"
