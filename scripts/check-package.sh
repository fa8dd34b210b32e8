#!/usr/bin/env bash
# Installs the Debian package on this Debian system with apt-get and checks
# what a user meets: the programs and their man pages, keyframe_mesh's
# model, meshconvert, the thumbnailer as a file manager runs it, the .x file
# type; then removes the package and checks that every file it installed is
# gone. Meant for a bare root (scripts/check-fresh-install.sh runs it in one):
# it installs man-db, shared-mime-info and xdg-utils for the checks.
#
#   scripts/check-package.sh PACKAGE.deb MODEL.x     (as root)
#
# MODEL.x: a .x file (without textures) to convert and thumbnail. Exit status 1 with
# the failing check named on the first failure.
set -euo pipefail
deb=$(realpath "$1")
model=$(realpath "$2")
say() { echo "check-package: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || { say "needs root (apt-get)"; exit 2; }
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 1. The package and what it pulls in: run-time libraries, never a compiler,
#    a development or a test package.
apt-get update -qq
dpkg-query -W -f='${Package}\n' | sort >before.txt
apt-get install -y -qq "$deb" >install.log 2>&1 || { cat install.log >&2; fail "apt-get install $deb"; }
dpkg-query -W -f='${Package}\n' | sort >after.txt
comm -13 before.txt after.txt >pulled.txt
say "installed meshcraft and $(($(wc -l <pulled.txt) - 1)) packages it needs"
if grep -E -- '-dev$|^(gcc|g\+\+|cpp|clang|llvm|cmake|make|libgtest|libgmock|libbenchmark|libosmesa)' pulled.txt; then
  fail "the package pulls in build or test packages (above)"
fi

# 2. The programs, their man pages and keyframe_mesh's model, from anywhere.
meshview --help | grep -q '^usage: meshview' || fail "meshview --help"
apt-get install -y -qq --no-install-recommends man-db shared-mime-info xdg-utils libfile-mimeinfo-perl >/dev/null
for program in $(dpkg -L meshcraft | sed -n 's|^/usr/bin/||p'); do
  page=$(man -w "$program") || fail "man -w $program"
  [ "$(dpkg -S "$page" | cut -d: -f1)" = meshcraft ] || fail "man -w $program: $page is not the package's"
done
keyframe_mesh --headless --frames 3 --step 40 --out frames 2>keyframe.err || fail "keyframe_mesh: $(cat keyframe.err)"
[ ! -s keyframe.err ] || fail "keyframe_mesh warned: $(cat keyframe.err)"
[ -f frames/frame_00002.png ] || fail "keyframe_mesh wrote no frames"

# 3. meshconvert on a real model.
meshconvert "$model" model.gltf || fail "meshconvert $model"
[ -s model.gltf ] && [ -s model.bin ] || fail "meshconvert wrote no model.gltf and model.bin"

# 4. The thumbnailer's own command line with its %s %i %o filled in, as a
#    file manager runs it: a PNG of 128 x 128.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/meshcraft.thumbnailer)
[ -n "$exec_line" ] || fail "no Exec line in meshcraft.thumbnailer"
cp "$model" "in model.x"
command=${exec_line//%s/128}
command=${command//%i/\'$work/in model.x\'}
command=${command//%o/\'$work/thumb.png\'}
sh -c "$command" || fail "the thumbnailer: $command"
[ "$(od -An -tx1 -j16 -N8 thumb.png | tr -d ' \n')" = 0000008000000080 ] || fail "the thumbnail is not 128 x 128"
# The same for the conversion, a glTF file of the type the thumbnailer names.
grep -q '^MimeType=.*model/gltf+json;' /usr/share/thumbnailers/meshcraft.thumbnailer || fail "no glTF type in the thumbnailer"
command=${exec_line//%s/128}
command=${command//%i/\'$work/model.gltf\'}
command=${command//%o/\'$work/thumb_gltf.png\'}
sh -c "$command" || fail "the thumbnailer on glTF: $command"
[ -s thumb_gltf.png ] || fail "no thumbnail of the glTF file"

# 5. The .x type: a file that starts with "xof ".
type=$(xdg-mime query filetype "$work/in model.x")
[ "$type" = model/x-xof ] || fail "xdg-mime names $type for a .x file"

# 6. Removal leaves none of the package's files, nor the type it registered.
dpkg -L meshcraft | while read -r f; do [ -d "$f" ] || echo "$f"; done >files.txt
apt-get remove -y -qq meshcraft >/dev/null
left=$(while read -r f; do [ ! -e "$f" ] || echo "$f"; done <files.txt)
[ -z "$left" ] || fail "left after removal: $left"
[ ! -e /usr/share/mime/model/x-xof.xml ] || fail "the .x type is still registered after removal"
say "the package installs, works and leaves nothing behind ($(wc -l <files.txt) files)"
