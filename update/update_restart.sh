#!/bin/sh
# Finishes an update: waits until the program in this folder has ended (30 s at most),
# then starts it again, detached from this script.
cd "$(dirname "$0")" || exit 1
here="$(pwd -P)"
program="$here/VorinTune3"

# True while a process runs the program file: as its executable, or as the script a
# shell runs.
running() {
  for dir in /proc/[0-9]*; do
    [ "$dir" = "/proc/$$" ] && continue
    exe=$(readlink "$dir/exe" 2>/dev/null) || exe=""
    case "$exe" in "$program" | "$program (deleted)") return 0 ;; esac
    args=$(tr '\0' '\n' < "$dir/cmdline" 2>/dev/null | head -n 2)
    for arg in $args; do
      [ "$arg" = "$program" ] && return 0
    done
  done
  return 1
}

tries=0
while running && [ "$tries" -lt 150 ]; do
  sleep 0.2
  tries=$((tries + 1))
done

nohup "$program" >/dev/null 2>&1 &
