#!/usr/bin/env bash
# The ratios the speed aims name, from the files bench/aims.sh writes:
#   bash bench/aims_summary.sh out-dir
# Bunnymark: each program's median frame over the raw loop's at each N (the one-bunny row as the
# difference in ms) and the largest N each holds at 60 fps. Benchmarks: per build and core set,
# the range over rounds of the interpreter's times over Lua's and over compiled calls, and of each
# ratio counter the benchmarks report. Idle room: the processor share of each run.
set -euo pipefail
out=${1:?out-dir}

for f in "$out"/bunnymark_*.txt; do
  [[ -e "$f" ]] || continue
  echo "== $(basename "$f" .txt)"
  awk '
    /^full table/ { table = 1; next }
    /^largest N/ { table = 0; largest = 1; next }
    table && $1 ~ /^[0-9]+$/ && NF >= 5 {
      key = $1 " " $2; med[key, $3] = $(NF - 1)
      if (!(key in seen)) { seen[key] = 1; order[++n] = key }
      if (!($3 in progs)) { progs[$3] = 1; porder[++np] = $3 }
      next
    }
    largest && /size=/ { sub(/^ +/, ""); big[++nb] = $0 }
    END {
      for (i = 1; i <= n; i++) {
        split(order[i], k, " ")
        raw = med[order[i], "raw"] + 0
        line = sprintf("size %s N %6s raw %s ms", k[1], k[2], med[order[i], "raw"])
        for (j = 1; j <= np; j++) {
          p = porder[j]
          if (p == "raw") continue
          m = med[order[i], p] + 0
          if (raw <= 0 || m <= 0) { line = line sprintf("  %s -", p); continue }
          if (k[2] == 1)
            line = line sprintf("  %s %s (%+.3f ms)", p, med[order[i], p], m - raw)
          else
            line = line sprintf("  %s %s (%.2f)", p, med[order[i], p], m / raw)
        }
        print line
      }
      for (i = 1; i <= nb; i++) print "  60 fps: " big[i]
    }' "$f"
done

if [[ -e "$out/benchmarks.txt" ]]; then
  echo "== benchmarks (range over rounds: min-max)"
  awk '
    function ms(v, u) { return u == "ns" ? v / 1e6 : u == "us" ? v / 1e3 : u == "s" ? v * 1e3 : v }
    function note(key, v) {
      if (!(key in lo) || v < lo[key]) lo[key] = v
      if (!(key in hi) || v > hi[key]) hi[key] = v
      if (!(key in seen)) { seen[key] = 1; order[++n] = key }
    }
    /^== / { bin = $2; round = $4; build = $5; set = $6; next }
    /^[A-Za-z_][^ \t]*[ \t]/ && NF >= 5 {
      name = $1; t[build, set, round, name] = ms($2 + 0, $3)
      # Counters follow the iterations: "name=value", a processor-time one as "cpu name=value".
      for (i = 7; i <= NF; i++) {
        if (index($i, "=") == 0) continue
        split($i, kv, "=")
        ctr = (i > 7 && $(i - 1) == "cpu" ? "cpu " : "") kv[1]
        if (ctr ~ /\/|ratio|growth|frame_ms|cpu_ms|_ns$/) note(build " " set " " name " " ctr, kv[2] + 0)
      }
      b[build] = 1; s[set] = 1; r[round] = 1
    }
    END {
      split("Fib27 FloatLoop", pairs, " ")
      for (bb in b) for (ss in s) for (rr in r) {
        for (i in pairs) {
          lua = t[bb, ss, rr, "BM_Lua" pairs[i]]; vm = t[bb, ss, rr, "BM_Interpreted" pairs[i]]
          if (lua > 0 && vm > 0) note(bb " " ss " " pairs[i] " interpreted/lua", vm / lua)
        }
        c = t[bb, ss, rr, "BM_CompiledScriptCalls/min_time:0.500"]
        v = t[bb, ss, rr, "BM_InterpretedScriptCalls/min_time:0.500"]
        if (c > 0 && v > 0) note(bb " " ss " script call interpreted/compiled", v / c)
      }
      for (i = 1; i <= n; i++) printf "%-100s %.3f-%.3f\n", order[i], lo[order[i]], hi[order[i]]
    }' "$out/benchmarks.txt" | sort
fi

for f in "$out"/idle_*.txt; do
  [[ -e "$f" ]] || continue
  echo "== $(basename "$f" .txt)"
  grep -E '^(cores|run )' "$f" | sed 's/; frames.*//'
done
