#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need,
# asking apt only for what is missing (through sudo when not root). With
# --web also those of the web pages (scripts/web.sh asks for them).
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libstb-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libwebp-dev
  libgtest-dev libbenchmark-dev libosmesa6-dev
  libassimp-dev  # optional: load_bench's peer reader; the build works without it
  clang-format  # the layout in .clang-format
  xvfb xdotool x11-apps x11-utils xfonts-base
  python3-pil  # the window tests read their screenshots with Pillow
  libtinygltf-dev nlohmann-json3-dev  # glTF for meshconvert; the build works without them
  nodejs  # the converter's tests run the glTF validator under node
)
# The web pages: em++ (whose optimiser needs acorn), node for the server and
# the page tests, the browser that loads them.
[ "${1:-}" = --web ] && packages+=(emscripten node-acorn nodejs chromium-headless-shell)

# Some builds of nodejs bring npm with them; Debian's does not.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The glTF validator (npm, pinned by its lock file) into the folder the
# converter's tests run it from. Without it that test fails in CI and skips
# elsewhere, so a machine that cannot reach npm still builds and tests.
validator=$(cd "$(dirname "$0")/.." && pwd)/tests/convert/validator
if [ ! -f "$validator/node_modules/gltf-validator/package.json" ]; then
  echo "setup: installing the glTF validator into $validator" >&2
  (cd "$validator" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    echo "setup: the glTF validator could not be installed; its test will skip outside CI" >&2
fi
