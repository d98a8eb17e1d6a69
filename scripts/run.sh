#!/usr/bin/env bash
# Installs the dependencies, builds the program and the simulated drive (nothing else) and
# starts the program from its own folder. The simulated drive runs on a pseudo-terminal
# beside the program, which lists that port among its serial ports; its control commands
# (sim/README.md) are taken line by line from the pipe bin/simdrive.ctl.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
# Parallel compile jobs: VT_JOBS, else one per processor.
jobs="${VT_JOBS:-$(nproc 2>/dev/null || echo 2)}"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs" --target VorinTune3 simdrive
bin="$build/bin"
cd "$bin"
sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; rm -f "$bin/simdrive.ctl"; }
trap cleanup EXIT
if [ -x "$bin/simdrive" ]; then
  link="$bin/ttySIMDRIVE"
  ctl="$bin/simdrive.ctl"
  rm -f "$link" "$ctl"
  mkfifo "$ctl"
  # Opened for reading and writing, the pipe never ends: every line written to it is a command.
  "$bin/simdrive" --serial-link "$link" --dat "$bin/vorin.dat3" <> "$ctl" > "$bin/simdrive.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 50); do [ -e "$link" ] && break; sleep 0.1; done
  export VT_EXTRA_SERIAL_PORTS="$link"
  echo "simulated drive on $link (log: $bin/simdrive.log)"
  echo "fault commands: echo 'silence 3000' > $ctl   (list: echo help > $ctl; answers in the log)"
fi
./VorinTune3 "$@"
