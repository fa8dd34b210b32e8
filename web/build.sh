#!/usr/bin/env bash
# Builds the pages into WEB_BUILD_DIR (default build-web/): the desktop build
# (BUILD_DIR, default build/) first makes their data (the overlay glyphs and
# keyframe_mesh's model), zlib's, libpng's and libjpeg-turbo's sources come
# from Debian's source packages through a private apt configuration in
# build-web/apt, then em++ builds the programs twice, single-threaded and
# threaded, and the site is put together in build-web/site. Everything it
# fetches or makes stays in those folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${BUILD_DIR:-$root/build}
out=${WEB_BUILD_DIR:-$root/build-web}
jobs=${JOBS:-$(nproc)}
# em++'s optimiser needs acorn, which Debian keeps here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

echo "web: the desktop build's data" >&2
[ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" --target web_data -j "$jobs" >/dev/null

# A Debian source package's upstream tarball, unpacked into $out/NAME/source
# unless FILE is there already; one apt index update serves them all.
apt=$out/apt
updated=
debian_source() {  # NAME PACKAGE FILE
  local dir=$out/$1
  [ -f "$dir/source/$3" ] && return
  echo "web: $1's source from Debian" >&2
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$dir"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1)
  [ "$(id -u)" -eq 0 ] && opts+=(-o APT::Sandbox::User=root)
  [ -n "$updated" ] || { apt-get "${opts[@]}" -qq update; updated=1; }
  (cd "$dir" && find . -mindepth 1 -delete && apt-get "${opts[@]}" -qq source --download-only "$2" >/dev/null)
  (cd "$dir" && tar xf "$(ls "$2"_*.orig.tar.* | grep -v "\.asc$")" && mv "$(find . -mindepth 1 -maxdepth 1 -type d)" source)
}
debian_source zlib zlib inflate.c
debian_source libpng libpng1.6 png.c
debian_source libjpeg libjpeg-turbo jdapimin.c

for variant in single threads; do
  echo "web: em++, $variant" >&2
  threads=OFF
  [ "$variant" = threads ] && threads=ON
  emcmake cmake -S "$root" -B "$out/$variant" -DCMAKE_BUILD_TYPE=Release -DMC_WEB_THREADS=$threads \
    -DMC_ZLIB_SOURCE_DIR="$out/zlib/source" -DMC_PNG_SOURCE_DIR="$out/libpng/source" \
    -DMC_JPEG_SOURCE_DIR="$out/libjpeg/source" -DMC_NATIVE_BUILD="$native" -DMC_WEB_OUT="$out/site/$variant" >/dev/null
  cmake --build "$out/$variant" -j "$jobs" >/dev/null
done

site=$out/site
mkdir -p "$site/pictures"
cp "$root"/web/*.html "$root"/web/*.js "$root"/web/*.css "$site/"
cp "$root/docs/cube_tween.png" "$root/docs/blend_tween.png" "$site/pictures/"
cp "$root/docs/keyframe_mesh_08.png" "$site/pictures/keyframe_mesh.png"
cp "$root/docs/meshview_sheet.png" "$site/pictures/meshview.png"
echo "web: pages in $site" >&2
