#!/usr/bin/env bash
# Renders resources/kalvine.svg into the PNGs the program and the desktop
# use. The PNGs are committed, so only someone changing the icon needs this;
# rsvg-convert comes with Debian's package librsvg2-bin.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SVG="$ROOT/resources/kalvine.svg"

if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
fi

for size in 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$ROOT/resources/kalvine-$size.png" "$SVG"
done
