#!/usr/bin/env bash
# Builds and runs every benchmark; each figure is printed as "BENCH <name> <value> <unit>".
# Each benchmark is given VT_BENCH_LIMIT_S seconds (default 300): one that overruns is
# ended, with a line naming it, and the next one runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$build"
build="$(cd "$build" && pwd)"
export QT_QPA_PLATFORM=offscreen
cd "$build/bin"
limit="${VT_BENCH_LIMIT_S:-300}"
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  name="$(basename "$b")"
  echo "== $name"
  rc=0
  timeout --kill-after=10 "$limit" "$b" || rc=$?
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "benchmark $name overran its $limit s and was ended"
  elif [ "$rc" -ne 0 ]; then
    echo "benchmark $name failed"
  fi
done
