#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the program.
# Idempotent: does nothing when everything is present; runs apt-get update once otherwise.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite
  libqt5serialport5-dev
  libqt5serialbus5-dev libqt5serialbus5-plugins
  qtscript5-dev
  libqcustomplot-dev
  libquazip1-qt5-dev
  qttools5-dev qttools5-dev-tools qttranslations5-l10n
  libqt5svg5 libqt5svg5-dev
  sqlite3
  xvfb xauth imagemagick fonts-noto-cjk
  socat unzip
  librsvg2-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
