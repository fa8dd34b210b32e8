#!/usr/bin/env bash
# meshview's window on a private virtual X display, on a stepped clock for a
# fixed frame count (the loop the page runs too): its last frame equals the
# headless run's with the overlay, to the bit.
#   meshview_crc_test.sh MESHVIEW MODEL.x
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb not installed).
set -uo pipefail
meshview=$1 model=$2
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xpid <&3
read -r display <&3
trap 'kill "$xpid" 2>/dev/null' EXIT
options=(--frames 30 --step 40 --crc)
expected=$("$meshview" --headless --overlay "${options[@]}" "$model") || { echo "FAIL: the headless run failed"; exit 1; }
actual=$(DISPLAY=:$display timeout 30 "$meshview" "${options[@]}" "$model") || { echo "FAIL: the window run failed"; exit 1; }
[ "$actual" = "$expected" ] || { echo "FAIL: the window shows '$actual', headless '$expected'"; exit 1; }
echo "PASS: window and headless: $actual"
