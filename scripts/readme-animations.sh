#!/usr/bin/env bash
# Writes the README's animated pictures into docs/ with the programs built in
# BUILD_DIR (default build/): each program for one whole cycle of its
# animation on a stepped clock, and cube_tween under the learning controls.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BUILD_DIR:-$root/build}/bin
docs=$root/docs

# Four seconds: two morphs there and back and one whole turn, so the picture loops without a jump.
"$bin/cube_tween" --headless --frames 100 --step 40 --out "$docs/cube_tween.webp"
"$bin/blend_tween" --headless --frames 100 --step 40 --out "$docs/blend_tween.webp"
# The 2.5-second keyframe loop at 20 frames a second; as a GIF, a third of the lossless WebP's size.
"$bin/keyframe_mesh" --headless --frames 50 --step 50 --out "$docs/keyframe_mesh.gif"

# Paused after 0.8 s, three steps on and three back, wireframe, running again, a quarter speed, the keys.
keys=()
for frame in $(seq 0 179); do
  case $frame in
    20 | 105) keys+=(space) ;;
    35 | 45 | 55) keys+=(right) ;;
    65 | 75 | 85) keys+=(left) ;;
    95) keys+=(w) ;;
    125 | 126) keys+=(down) ;;
    155) keys+=(h) ;;
    *) keys+=(none) ;;
  esac
done
"$bin/cube_tween" --headless --frames 180 --step 40 --keys "$(IFS=,; echo "${keys[*]}")" \
  --out "$docs/cube_tween_controls.webp"
ls -l "$docs"/*.webp "$docs"/*.gif
