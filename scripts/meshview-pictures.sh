#!/usr/bin/env bash
# Writes meshview's pictures in docs/ with the programs built in BUILD_DIR
# (default build/): the contact sheet of every corpus model that loads, and
# two models beside their glTF conversions opened again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BUILD_DIR:-$root/build}/bin
docs=$root/docs
corpus=$root/tests/data/xfiles

mapfile -t files < <(awk -F'\t' -v dir="$corpus" 'NR > 1 && $3 == 1 { print dir "/" $1 }' "$corpus/expected.tsv" | sort -f)
"$bin/meshview" --headless --out "$docs/meshview_sheet.png" "${files[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/meshconvert" "$corpus/dbp_ninja.X" "$work/ninja.glb"
"$bin/meshconvert" "$corpus/b3d_car.x" "$work/b3d_car.glb"
"$bin/meshview" --headless --out "$docs/meshconvert.png" --size 320x240 \
  "$corpus/dbp_ninja.X" "$work/ninja.glb" "$corpus/b3d_car.x" "$work/b3d_car.glb"
ls -l "$docs/meshview_sheet.png" "$docs/meshconvert.png"
