#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it from its own folder.
# When the simulated drive is built, it is started on a pseudo-terminal beside the
# program, and the program lists that port among its serial ports.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$build" -DVT_BUILD_BENCH=OFF
bin="$build/bin"
cd "$bin"
sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -x "$bin/simdrive" ]; then
  link="$bin/ttySIMDRIVE"
  rm -f "$link"
  "$bin/simdrive" --serial-link "$link" --dat "$bin/vorin.dat3" > "$bin/simdrive.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 50); do [ -e "$link" ] && break; sleep 0.1; done
  export VT_EXTRA_SERIAL_PORTS="$link"
  echo "simulated drive on $link (log: $bin/simdrive.log)"
fi
./VorinTune3 "$@"
