#!/usr/bin/env bash
# Runs the runner's bunnymark beside the raw GL loop and the peer engine of the bunnymark
# anchors, in one run of their run.sh: one Xvfb, two pinned cores, runs interleaved.
#   bash bench/bunnymark/anchors.sh [build-dir]
# The anchors folder is $ANCHORS (default: shared/anchors beside the checkout); it is copied to a
# temporary folder and its run.sh gets the runner as one more program. Every run.sh setting
# (FRAMES RUNS CPUS SIZES NS PROGS) passes through; PROGS defaults to "raw love runner".
# With BASE=<another build dir>, the program "base" is that build's bunnymark, run in the same
# interleaved turns (PROGS then defaults to "raw love base runner"): a change's before and after.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
anchors=${ANCHORS:-}
if [[ -z "$anchors" ]]; then
  for a in "$here/../shared/anchors" "$here/../../shared/anchors"; do
    [[ -f "$a/run.sh" ]] && anchors=$a && break
  done
fi
[[ -n "$anchors" && -f "$anchors/run.sh" ]] || { echo "no anchors folder (set ANCHORS)" >&2; exit 2; }
for f in "$build/bench/bunnymark" "$build/bench/bunnymark2.win" "$build/bench/bunnymark32.win"; do
  [[ -e "$f" ]] || { echo "missing $f (build the bunnymark and its data files)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$anchors/." "$work/"
chmod -R u+w "$work"
# The runner prints "frames F mean A ms median M ms": the case lines turn it into run.sh's form.
to_line='| awk -v n="$2" -v s="$3" '"'"'$1 == "frames" { printf "N=%s size=%s median_ms=%s fps=%.1f\\n", n, s, $7, 1000 / $7 }'"'"' ;;'
case_line='    runner) "$ZV_BUILD/bench/bunnymark" -game "$ZV_BUILD/bench/bunnymark$3.win" -bunnies "$2" -frames "$FRAMES" '"$to_line"
base_line='    base) "$ZV_BASE/bench/bunnymark" -game "$ZV_BASE/bench/bunnymark$3.win" -bunnies "$2" -frames "$FRAMES" '"$to_line"
awk -v line="$case_line" -v base="$base_line" '{ print } /^    love\)/ { print line; print base }' "$anchors/run.sh" >"$work/run.sh"
grep -q '^    runner)' "$work/run.sh" || { echo "run.sh has no case line to extend" >&2; exit 2; }
chmod +x "$work/run.sh"
progs="raw love runner"
if [[ -n "${BASE:-}" ]]; then
  ZV_BASE=$(cd "$BASE" && pwd)
  [[ -e "$ZV_BASE/bench/bunnymark" ]] || { echo "missing $ZV_BASE/bench/bunnymark" >&2; exit 2; }
  export ZV_BASE
  progs="raw love base runner"
fi
export ZV_BUILD=$build SDL_AUDIODRIVER=dummy PROGS=${PROGS:-$progs}
"$work/run.sh"
