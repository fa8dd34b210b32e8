#!/usr/bin/env bash
# Installs what is missing, builds the programs as web pages and serves them
# on 127.0.0.1 (PORT, default 8000), printing the address. --build-only
# stops after the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --web
"$root/web/build.sh"
[ "${1:-}" = --build-only ] && exit 0
exec node "$root/web/serve.mjs" --root "${WEB_BUILD_DIR:-$root/build-web}/site" --port "${PORT:-8000}"
