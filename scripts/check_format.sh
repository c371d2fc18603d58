#!/usr/bin/env bash
# Every C and C++ source in the tree is laid out as .clang-format says. Run
# `bash scripts/check_format.sh --fix` to rewrite the files that are not.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2
mode=(--dry-run -Werror)
[[ ${1:-} == --fix ]] && mode=(-i)
if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format is missing (bash scripts/setup.sh installs it)"; exit 2
fi
files=$( (git ls-files -- '*.cpp' '*.h' '*.c' '*.cc' 2>/dev/null || find engine game os tools tests bench -name '*.cpp' -o -name '*.h' -o -name '*.c') )
[[ -n "$files" ]] || exit 0
xargs -P"$(nproc)" -n 25 clang-format "${mode[@]}" <<<"$files"
