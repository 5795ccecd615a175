#!/usr/bin/env bash
# Draws the program icon: a key cap with two arrows that swap, for "this key
# acts as that one". Run it after a change and commit the .ico it writes.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 256x256 xc:none \
  -fill '#3b4656' -draw 'roundrectangle 12,20 244,244 40,40' \
  -fill '#c9d0da' -draw 'roundrectangle 12,12 244,226 40,40' \
  -fill '#f5f7fa' -draw 'roundrectangle 38,26 218,184 28,28' \
  -stroke '#1d68c8' -strokewidth 22 -fill none -draw 'line 64,78 166,78' \
  -stroke none -fill '#1d68c8' -draw 'polygon 156,42 204,78 156,114' \
  -stroke '#cf3b22' -strokewidth 22 -fill none -draw 'line 192,138 90,138' \
  -stroke none -fill '#cf3b22' -draw 'polygon 100,102 52,138 100,174' \
  "$tmp/256.png"

# Classic sizes only: a 256-pixel entry would more than double the program.
sizes=()
for s in 16 24 32 48; do
  convert "$tmp/256.png" -filter Lanczos -resize "${s}x${s}" "$tmp/$s.png"
  sizes+=("$tmp/$s.png")
done
convert "${sizes[@]}" QV4Controls.ico
