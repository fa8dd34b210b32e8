#!/usr/bin/env bash
# Installs what is missing, builds, and runs a program (default cube_tween).
# With a display it opens the window (a click ends it); without one it runs
# headless and writes its frames as PNG files into out/<program>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-cube_tween}
shift || true
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
bin="${BUILD_DIR:-$root/build}/bin/$program"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
out="$root/out/$program"
echo "no display: running $program headless, frames go to $out" >&2
exec "$bin" --headless --frames 100 --step 40 --out "$out" "$@"
