#!/usr/bin/env bash
# Installs what is missing, builds, and runs the programs: all three one
# after another, or the one named (cube_tween, blend_tween, keyframe_mesh).
# With a display each opens full screen and a click ends it; without one
# each runs headless and writes its frames as PNG files into out/<program>/.
# Arguments after the program name go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
programs=(cube_tween blend_tween keyframe_mesh)
if [ $# -gt 0 ]; then
  programs=("$1")
  shift
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
bin="${BUILD_DIR:-$root/build}/bin"
for program in "${programs[@]}"; do
  [ -x "$bin/$program" ] || { echo "demo: no program named $program" >&2; exit 2; }
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$bin/$program" "$@"
  else
    out="$root/out/$program"
    echo "no display: running $program headless, 100 frames into $out" >&2
    "$bin/$program" --headless --frames 100 --step 40 --out "$out" "$@"
  fi
done
