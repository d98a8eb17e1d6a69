#!/usr/bin/env bash
# Renders the pictures compiled into the program from their SVG sources in svg/.
# The rendered files are kept in the repository; the build never renders.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
# Usage: resources/render.sh            (run from anywhere; writes Pictures/ and icons/)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$here/svg"
pic="$here/Pictures"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$pic" "$here/icons"

for tool in rsvg-convert convert; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool not found" >&2; exit 1; }
done

# png <source> <size WxH> <target>
png() {
  local w="${2%x*}" h="${2#*x}"
  rsvg-convert -w "$w" -h "$h" "$src/$1.svg" -o "$tmp/raw.png"
  # Drop time stamps and other chunks so that a re-render gives identical bytes.
  convert "$tmp/raw.png" -strip -define png:exclude-chunks=date,time "PNG32:$3"
}

# ico <source> <target>: one icon file holding 16, 32 and 48 pixel images
ico() {
  local s
  for s in 16 32 48; do
    rsvg-convert -w "$s" -h "$s" "$src/$1.svg" -o "$tmp/$1_$s.png"
  done
  convert "$tmp/$1_16.png" "$tmp/$1_32.png" "$tmp/$1_48.png" "$2"
}

# Tool-bar and button pictures: 48 x 48 (shown at 24 x 24 and sharp at twice that).
for name in new open scope IO_in IO_out out info dictionary usb_blue in out2 copy up down up_down; do
  png "$name" 48x48 "$pic/$name.png"
done
png save 32x32 "$pic/save32x32.png"

# Error lamp of the tool bar (48), error-bit lamps (32), I/O state lamps (21).
png lamp_gray 48x48 "$pic/gray.png"
png lamp_green 48x48 "$pic/green.png"
png lamp_red 48x48 "$pic/red.png"
png lamp_gray 32x32 "$pic/big_gray.png"
png lamp_green 32x32 "$pic/big_green.png"
png lamp_red 32x32 "$pic/big_red.png"
png lamp_green 21x21 "$pic/on.png"
png lamp_gray 21x21 "$pic/off.png"

# Large pictures.
png RX8 280x400 "$pic/RX8.png"
png VorinQRCode 264x264 "$pic/VorinQRCode.png"
png update 96x96 "$here/icons/update.png"

# Icon files.
ico rezadidiv "$pic/rezadidiv.ico"
ico S_on "$pic/S_on.ico"
ico S_off "$pic/S_off.ico"
ico help "$pic/help.ico"
ico ptup "$pic/ptup.ico"
ico ptdown "$pic/ptdown.ico"

# The change log's picture, installed beside the change logs.
png changelog_overview 480x220 "$here/../update/changelog/photo/overview.png"

# Pictures used as SVG by the program.
for name in settings EyeOn EyeOff; do
  cp "$src/$name.svg" "$pic/$name.svg"
done

echo "render.sh: pictures written to $pic and $here/icons"
