#!/usr/bin/env bash
# Screenshots of the main window under Xvfb, in English and in Chinese, with the link
# open to the simulated drive (when it is built) and with a few windows open.
# Usage: scripts/screenshot.sh [build-dir] [output-dir]
# SHOTS=main|download|scope limits the run to the main window's shots, the download window's
# or the scope window's.
# VT_SHOT_SCREEN (default 1600x900x24) sets the screen of the main window's shots.
# The screen has 96 dots per inch, as a desktop's usually does (the program scales by it).
# Needs: xvfb-run, ImageMagick's import; the targets shot_mainwindow (and simdrive).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
out="${2:-$build/screenshots}"
bin="$build/bin"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if [ ! -x "$bin/shot_mainwindow" ]; then
  cmake --build "$build" --target shot_mainwindow
fi
command -v xvfb-run >/dev/null || { echo "screenshot.sh: xvfb-run is missing" >&2; exit 1; }
command -v import >/dev/null || { echo "screenshot.sh: ImageMagick's import is missing" >&2; exit 1; }

work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# shot <name> <language 0|1> <extra options...>
# SIM_OVERRIDES names a file of start values for simdrive, SIM_COMMANDS a file of control
# commands it reads at start.
# Start-up keeps Chinese only on a zh_CN system, so the Chinese shots run with that locale.
shot() {
  local name="$1" language="$2" locale="C.UTF-8"
  shift 2
  [ "$language" = 0 ] && locale="zh_CN.UTF-8"
  local dir="$work/$name"
  mkdir -p "$dir"
  cp -r "$bin/sys" "$dir/"
  cp "$bin"/*.dat3 "$dir/"
  local link="$dir/ttySIMDRIVE" extra_ports=""
  sim_pid=""
  if [ -x "$bin/simdrive" ]; then
    "$bin/simdrive" --serial-link "$link" --dat "$dir/vorin.dat3" --any-node ${SIM_OVERRIDES:+--overrides "$SIM_OVERRIDES"} \
      > "$dir/simdrive.log" 2>&1 < "${SIM_COMMANDS:-/dev/null}" &
    sim_pid=$!
    for _ in $(seq 1 50); do [ -e "$link" ] && break; sleep 0.1; done
    extra_ports="$link"
  fi
  (
    cd "$dir"
    LANG="$locale" VT_EXTRA_SERIAL_PORTS="$extra_ports" xvfb-run -a -s "-screen 0 ${VT_SHOT_SCREEN:-1600x900x24} -dpi 96" bash -c '
      ./shot "$@" --ready ready --hold 30 > shot.log 2>&1 &
      pid=$!
      for _ in $(seq 1 900); do [ -e ready ] && break; sleep 0.1; done
      import -window root "'"$out/$name.png"'"
      kill $pid 2>/dev/null || true
      wait $pid 2>/dev/null || true
    ' shot --set "/sys/language=$language" --set /sys/connection_type=0 \
           --set "/RS232/serial=$link" --set /RS232/baudrate=115200 --set /RS232/driverID=1 "$@"
  )
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; sim_pid=""; fi
  echo "$out/$name.png ($(grep -m1 '^state' "$dir/shot.log" 2>/dev/null || echo 'no log'))"
}

# download_shot <name> <language 0|1> <link rs232|rs485|can> <phase loaded|running|error>
# The "Load Firmware" window at 1366x768 with a firmware file of 64 KiB (RS232: 16 blocks):
# loaded and reading, during a download, after the watchdog gave up on a silenced drive.
download_shot() {
  local name="$1" language="$2" link_type="$3" phase="$4" locale="C.UTF-8"
  [ "$language" = 0 ] && locale="zh_CN.UTF-8"
  local dir="$work/$name"
  mkdir -p "$dir"
  cp -r "$bin/sys" "$dir/"
  cp "$bin"/*.dat3 "$dir/"
  ln -sf "$bin/shot_mainwindow" "$dir/shot"
  local bytes=32768
  [ "$link_type" = rs232 ] && bytes=32960
  { echo "VT100 is vt100 firmware.a1b2c3d4.V3_0_0"; head -c "$bytes" /dev/urandom | od -An -tx1 -v | tr -d ' \n'; echo; } > "$dir/fw.vorin"
  mkfifo "$dir/simctl"
  local ctl
  exec {ctl}<>"$dir/simctl"
  local port=$((20000 + RANDOM % 20000)) settings=() env_extra=()
  case "$link_type" in
    can)
      "$bin/simdrive" --can-plugin virtualcan --can-interface "tcp://127.0.0.1:$port/can0" --dat "$dir/vorin.dat3" \
        --any-node < "$dir/simctl" > "$dir/simdrive.log" 2>&1 &
      sim_pid=$!
      echo "delay 1" >&"$ctl"
      settings=(--set /sys/connection_type=3 --set /CAN/type=3 --set "/chuangxinCAN/port=CAN 1"
                --set /chuangxinCAN/driverID=1 --set "/CAN/baudRate=500 KBit/s")
      env_extra=(VT_CONTROLCAN_PLUGIN=virtualcan "VT_CONTROLCAN_INTERFACE=tcp://127.0.0.1:$port/can%1")
      sleep 1
      ;;
    *)
      local serial="$dir/ttySIMDRIVE" group=RS232 type=0
      [ "$link_type" = rs485 ] && { group=RS485; type=1; }
      "$bin/simdrive" --serial-link "$serial" --dat "$dir/vorin.dat3" --any-node --emulate-wire --baud 115200 \
        --boot-delays 50,300,20 < "$dir/simctl" > "$dir/simdrive.log" 2>&1 &
      sim_pid=$!
      for _ in $(seq 1 50); do [ -e "$serial" ] && break; sleep 0.1; done
      settings=(--set "/sys/connection_type=$type" --set "/$group/serial=$serial" --set "/$group/baudrate=115200"
                --set "/$group/driverID=1")
      env_extra=("VT_EXTRA_SERIAL_PORTS=$serial")
      ;;
  esac
  local options=(--connect --download --wait 60)
  case "$phase" in
    running) options+=(--download-start --download-until 35) ;;
    error) options+=(--download-start --sim-control "$dir/simctl" --silence-at 30) ;;
  esac
  (
    cd "$dir"
    env LANG="$locale" "${env_extra[@]}" xvfb-run -a -s "-screen 0 1366x768x24 -dpi 96" bash -c '
      ./shot "$@" --ready ready --hold 30 > shot.log 2>&1 &
      pid=$!
      for _ in $(seq 1 900); do [ -e ready ] && break; sleep 0.1; done
      import -window root "'"$out/$name.png"'"
      kill $pid 2>/dev/null || true
      wait $pid 2>/dev/null || true
    ' shot --set "/sys/language=$language" --set "/Firmware/firmwareFilePath=$dir/fw.vorin" "${settings[@]}" "${options[@]}"
  )
  exec {ctl}>&-
  kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; sim_pid=""
  echo "$out/$name.png ($(grep -m1 '^state' "$dir/shot.log" 2>/dev/null || echo 'no log'))"
}

# A drive recording of a speed step as the scope window saves it: triggered on the speed,
# 400 rows of speed, current, position and status word.
scope_recording() {
  echo "1,2,400,1,606c00,rpm,100,50,0"
  echo "641003(131072),304007(1),651003(3000),60f613(1),60f611(1)"
  printf '%s\n' "Velocity Actual Value,6319104" "Current Actual Value,6322176" "Pos_Actual,6316800" "Statusword,6308096"
  awk 'BEGIN {
    pos = 0
    for (i = 0; i < 400; i++) {
      t = i - 50
      v = t < 0 ? 0 : 15000 * (1 - exp(-t / 30) * cos(t / 18))
      c = t < 0 ? 20 : 20 + 300 * exp(-t / 25) * cos(t / 12)
      pos += v / 60
      printf "%d,%d,%d,%d\n", v, c, pos, t < 0 ? 567 : 4663
    }
  }'
}

# The scope window after a four-channel drive recording with its cursors and two tags,
# during PC sampling, and with a recording opened into its import view (which closes the
# link), at the size a laptop gives it.
scope_window_shots() {
  local name
  for name in scopewindow_driver_en scopewindow_driver_zh scopewindow_computer_en scopewindow_computer_zh \
              scopewindow_import_en scopewindow_import_zh; do
    mkdir -p "$work/$name"; ln -sf "$bin/shot_mainwindow" "$work/$name/shot"
  done
  scope_recording > "$work/speedstep.scope3"
  VT_SHOT_SCREEN=1366x768x24 shot scopewindow_driver_en 1 --connect --scope-window driver --wait 40
  VT_SHOT_SCREEN=1366x768x24 shot scopewindow_driver_zh 0 --connect --scope-window driver --wait 40
  VT_SHOT_SCREEN=1366x768x24 shot scopewindow_computer_en 1 --connect --scope-window computer --wait 40
  VT_SHOT_SCREEN=1366x768x24 shot scopewindow_computer_zh 0 --connect --scope-window computer --wait 40
  VT_SHOT_SCREEN=1366x768x24 shot scopewindow_import_en 1 --connect --scope-import "$work/speedstep.scope3" --wait 20
  VT_SHOT_SCREEN=1366x768x24 shot scopewindow_import_zh 0 --connect --scope-import "$work/speedstep.scope3" --wait 20
}

if [ "${SHOTS:-all}" = scope ]; then
  scope_window_shots
  exit 0
fi

if [ "${SHOTS:-all}" != download ]; then
  # The driver runs from the working folder, as the program does.
  names="tables_en tables_zh main_en main_zh windows_en windows_zh more_en more_zh switched_zh switched_en password_en password_zh dictionary_en dictionary_zh errors_en errors_zh history_en history_zh scope_en scope_zh scopewindow_driver_en scopewindow_driver_zh scopewindow_computer_en scopewindow_computer_zh"
  for name in $names; do mkdir -p "$work/$name"; ln -sf "$bin/shot_mainwindow" "$work/$name/shot"; done

  shot main_en 1 --connect
  shot main_zh 0 --connect
  shot windows_en 1 --connect --windows
  shot windows_zh 0 --connect --windows
  shot more_en 1 --more-windows
  shot more_zh 0 --more-windows
  # Opened in one language, switched to the other with the windows open, in developer mode.
  shot switched_zh 1 --windows --more-windows --dev-mode --switch-language --tools-menu
  shot switched_en 0 --windows --more-windows --dev-mode --switch-language --tools-menu
  shot password_en 1 --password
  shot password_zh 0 --password
  # The dictionary window on a writable and on a read-only object, the chooser's files, the Modbus list.
  shot dictionary_en 1 --connect --dictionary 607A00
  shot dictionary_zh 0 --connect --dictionary 606C00 --chooser-list

  # The error windows with error and mask words that light red, green and grey lamps, and a
  # history whose records come in shuffled time order.
  SIM_OVERRIDES="$work/errors_overrides.txt"
  {
    echo "260100 = 0x0023"; echo "260501 = 0xFF7B"; echo "260200 = 0x8010"; echo "260504 = 0x0FFF"
    times=(1520 3895 260 4410 2975 1010 3340 2045)
    for r in 0 1 2 3 4 5 6 7; do
      i=$(printf '261%X' "$r")
      echo "${i}01 = 0x$(printf '%X' $((0x2310 + r * 0x11)))"; echo "${i}02 = $((3105 + r * 13))"
      echo "${i}03 = $((-250 * r + 600))"; echo "${i}04 = $((1234 + r * 57))"; echo "${i}05 = $((412 + r * 9))"
      echo "${i}06 = $(( r == 3 ? 255 : r == 5 ? 128 : r ))"; echo "${i}07 = ${times[$r]}"; echo "${i}08 = 0x$(printf '%X' $((0x0A0 + r)))"
    done
  } > "$SIM_OVERRIDES"
  export SIM_OVERRIDES
  shot errors_en 1 --connect --error-window display --wait 10
  shot errors_zh 0 --connect --error-window display --wait 10
  shot history_en 1 --connect --error-window history --wait 10
  shot history_zh 0 --connect --error-window history --wait 10
  unset SIM_OVERRIDES

  # The scope's form with four synthetic channels, the four cursor lines and two value tags.
  shot scope_en 1 --scope-form
  shot scope_zh 0 --scope-form
  scope_window_shots

  # Parameter tables: Basic Operation with the mode chooser open, read-only rows and a row
  # whose reads the drive refuses (red), F002 and the RPDO page.
  SIM_COMMANDS="$work/tables_commands.txt"
  printf 'set 604100 0x0637\nset 606C00 15000\nset 607700 125\nabort 608100 0x06040043\n' > "$SIM_COMMANDS"
  export SIM_COMMANDS
  shot tables_en 1 --connect --tables --wait 8
  shot tables_zh 0 --connect --tables --wait 8
  unset SIM_COMMANDS
fi

if [ "${SHOTS:-all}" != main ]; then
  for link_type in rs232 rs485 can; do
    for phase in loaded running error; do
      download_shot "download_${link_type}_${phase}_en" 1 "$link_type" "$phase"
      download_shot "download_${link_type}_${phase}_zh" 0 "$link_type" "$phase"
    done
  done
fi

# Both digital I/O pages with functions assigned (plain, group, none) and mixed icons and
# lamps; the function chooser over them, ticked from a row's names.
if [ "${SHOTS:-all}" != download ]; then
  for name in digitalio_en digitalio_zh chooser_en chooser_zh; do
    mkdir -p "$work/$name"; ln -sf "$bin/shot_mainwindow" "$work/$name/shot"
  done
  SIM_OVERRIDES="$work/digitalio_overrides.txt"
  printf '%s\n' "201003 = 0x0001" "201004 = 0x0006" "201005 = 0x8003" "201006 = 0" "201007 = 0x0020" \
    "201008 = 0x9001" "201009 = 0x00C0" "201001 = 0x55" "201002 = 0x05" "20100A = 0x2B" "20100B = 0x4E" \
    "20100F = 0x0001" "201010 = 0x000A" "201011 = 0x8003" "201012 = 0" "201013 = 0x0040" "20100D = 0x05" \
    "20100E = 0x02" "201014 = 0x13" > "$SIM_OVERRIDES"
  export SIM_OVERRIDES
  shot digitalio_en 1 --connect --digital-io --wait 10
  shot digitalio_zh 0 --connect --digital-io --wait 10
  shot chooser_en 1 --connect --digital-io --chooser 3 --wait 10
  shot chooser_zh 0 --connect --digital-io --chooser 2 --wait 10
  unset SIM_OVERRIDES
fi
