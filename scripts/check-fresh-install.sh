#!/usr/bin/env bash
# Proves the README's first two commands on a bare Debian: makes a minimal root
# of the release this machine runs (debootstrap --variant=minbase, from the
# package source this machine's apt already uses), clones this checkout into
# it alone (the tests' real-world files travel with it), and runs
# ./scripts/demo.sh and ./scripts/test.sh there as root with a clean
# environment. Then it builds the Debian package there, checks it with
# lintian (no errors), and installs it in a second, untouched copy of the
# bare root, where scripts/check-package.sh tries what a user meets and
# removes it again.
#
#   scripts/check-fresh-install.sh [WORK_DIR]    (default: build-fresh/)
#
# Needs root. Whatever happens, the mounts are undone; on a failure the
# failing command's last lines are printed and the exit status is 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build-fresh}
log_lines=60

say() { echo "fresh-install: $*" >&2; }
[ "$(id -u)" -eq 0 ] || { say "needs root (debootstrap, chroot, mounts)"; exit 2; }

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null; }
fi

# The release and the mirror come from this machine's own configuration.
. /etc/os-release
release=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
mirror=$(apt-get indextargets --format '$(SITE) $(CODENAME) $(COMPONENT)' 'Created-By: Packages' |
  awk -v r="$release" '$2 == r && $3 == "main" { print $1; exit }')
[ -n "$mirror" ] || { say "apt has no source for $release main"; exit 2; }

rootfs=$work/rootfs
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R -l "${mounted[$i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Runs a step with its output in a log; on failure prints its last lines.
step() {  # NAME COMMAND...
  local name=$1 log=$work/$1.log start=$SECONDS
  shift
  say "$name ..."
  if ! "$@" >"$log" 2>&1; then
    say "$name failed after $((SECONDS - start)) s; its last $log_lines lines:"
    tail -n "$log_lines" "$log" >&2
    exit 1
  fi
  say "$name: $((SECONDS - start)) s"
}

# Recursive binds, made slaves so that undoing them never reaches the host's mounts.
bind() {  # SOURCE TARGET
  mkdir -p "$2"
  mount --rbind "$1" "$2"
  mount --make-rslave "$2"
  mounted+=("$2")
}

# A root left over from an earlier run may still have mounts: undo them first.
for old in "$work/rootfs" "$work/bare"; do
  [ -d "$old" ] || continue
  { grep -o " $old/[^ ]*" /proc/mounts || true; } | sort -r | while read -r m; do umount -R -l "$m" 2>/dev/null || true; done
  rm -rf "$old"
done
mkdir -p "$work"
step debootstrap debootstrap --variant=minbase "$release" "$rootfs" "$mirror"
# An untouched copy for the package, which must bring what it needs itself.
bare=$work/bare
rm -rf "$bare"
step bare-copy cp -a "$rootfs" "$bare"

bind /proc "$rootfs/proc"
bind /sys "$rootfs/sys"
bind /dev "$rootfs/dev"
cp /etc/resolv.conf "$rootfs/etc/resolv.conf"

# The project as a user clones it.
mkdir -p "$rootfs/work"
commit=$(git -C "$root" rev-parse HEAD)
step clone git clone --quiet --no-local "$root" "$rootfs/work/project"
step checkout git -C "$rootfs/work/project" checkout --quiet "$commit"

in_root() {  # COMMAND: run in the project's folder inside the root, clean environment
  chroot "$rootfs" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 /bin/bash -c "cd /work/project && $1"
}
step demo in_root ./scripts/demo.sh
step test in_root ./scripts/test.sh
say "the README's two commands pass on a bare $release root"

# The package, built where the tests just ran, checked here on the host.
step package in_root "cmake --build build --target package"
debs=("$rootfs"/work/project/build/meshcraft_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { say "the package target wrote ${#debs[@]} packages"; exit 1; }
command -v lintian >/dev/null || { say "needs lintian (scripts/setup.sh installs it)"; exit 2; }
step lintian lintian --fail-on error --display-info "${debs[0]}"
grep -E '^[EW]: ' "$work/lintian.log" >&2 || true

# Installed in the untouched root, with a model of the corpus to try it on.
bind /proc "$bare/proc"
bind /sys "$bare/sys"
bind /dev "$bare/dev"
cp /etc/resolv.conf "$bare/etc/resolv.conf"
# The first root's package lists and downloads, so that apt fetches nothing twice.
reuse_downloads() {
  cp -l --remove-destination "$rootfs"/var/lib/apt/lists/*_* "$bare/var/lib/apt/lists/"
  find "$rootfs/var/cache/apt/archives" -maxdepth 1 -name '*.deb' \
    -exec cp -l --remove-destination -t "$bare/var/cache/apt/archives/" {} +
}
step reuse-downloads reuse_downloads
mkdir -p "$bare/work"
cp "${debs[0]}" "$root/scripts/check-package.sh" "$root/tests/data/xfiles/b3d_teapot.x" "$bare/work/"
step install chroot "$bare" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 /bin/bash -c "cd /work && ./check-package.sh ./$(basename "${debs[0]}") b3d_teapot.x"
grep '^check-package:' "$work/install.log" | sed 's/^check-package: /fresh-install: /' >&2
say "the package installs on a bare $release root, works there and is removed without a trace"
