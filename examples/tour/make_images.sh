#!/usr/bin/env bash
# Redraws the tour's PCX pictures: each script in draw/ draws one picture with pset, line,
# box and text, and kemu saves the screen it leaves as a one-bit PCX file. The virtual
# clock and a fixed start time (which seeds ran#) make every file come out the same, byte
# for byte, on every run.
#   examples/tour/make_images.sh [KEMU [OUTPUT_DIR]]
# KEMU defaults to build/kemu of this tree, OUTPUT_DIR to this folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kemu=$(realpath "${1:-$here/../../build/kemu}")
out=${2:-$here}

# script in draw/ -> picture, relative to OUTPUT_DIR
pictures=(
  title:pictures/title.pcx
  frame:pictures/frame.pcx
  star:pictures/star.pcx
  sheet:pictures/sheet.pcx
  1palm:slides/1palm.pcx
  2graph:slides/2graph.pcx
  3night:slides/3night.pcx
)

for entry in "${pictures[@]}"; do
  script=${entry%%:*}
  picture=$out/${entry#*:}
  mkdir -p "$(dirname "$picture")"
  (cd "$here/draw" && "$kemu" --headless --clock=virtual --start-time=0 --console=off \
    --screenshot="$picture" "$script.kem" 2>/dev/null)
  [ -s "$picture" ] || { echo "make_images.sh: $script.kem made no picture" >&2; exit 1; }
done
