#!/usr/bin/env bash
# Renders the icon's PNG sizes from assets/tessaloop.svg (needs rsvg-convert,
# package librsvg2-bin). Run after changing the SVG; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")/../assets"
for size in 48 256; do
  rsvg-convert -w "$size" -h "$size" tessaloop.svg -o "tessaloop-$size.png"
done
