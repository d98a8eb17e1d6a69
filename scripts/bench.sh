#!/usr/bin/env bash
# Builds and runs every benchmark; each figure is printed as "BENCH <name> <value> <unit>".
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$build"
build="$(cd "$build" && pwd)"
export QT_QPA_PLATFORM=offscreen
cd "$build/bin"
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || echo "benchmark $(basename "$b") failed"
done
