#!/usr/bin/env bash
# Runs a program on a private virtual X display and checks it as a user would:
# its window appears and shows a scene, and a click (or Escape) ends it with
# status 0 within two seconds.
#
#   window_test.sh [options] PROGRAM [ARGS...]
#     --close click|escape   how to end the program (default click)
#     --message-box TITLE    the program first shows a box of this title:
#                            screenshot it, dismiss it with Return, go on
#     --name NAME            screenshots are NAME.png and NAME_box.png in the
#                            working directory (default: the program's name)
#     --bounds X0,Y0,X1,Y1   the scene's coloured pixels must span this
#                            rectangle of the 1024 x 768 screen
#     --converter PATH       the xwd_to_png helper (default: $XWD_TO_PNG)
#     --font-path FP         the display's font path (Xvfb -fp), e.g. built-ins
#     --expect-output TEXT   the program's output must contain TEXT
#
# Exit status: 0 passed, 1 failed, 2 bad usage, 77 skipped (Xvfb not installed).
set -uo pipefail

usage() { sed -n '6,16p' "$0" >&2; exit 2; }

close=click box="" name="" bounds=() converter=${XWD_TO_PNG:-} fonts=() expect=
while [ $# -gt 0 ]; do
  case $1 in
    --close) [ $# -ge 2 ] || usage; close=$2; shift 2 ;;
    --message-box) [ $# -ge 2 ] || usage; box=$2; shift 2 ;;
    --name) [ $# -ge 2 ] || usage; name=$2; shift 2 ;;
    --bounds) [ $# -ge 2 ] || usage; bounds=(--bounds "$2"); shift 2 ;;
    --converter) [ $# -ge 2 ] || usage; converter=$2; shift 2 ;;
    --font-path) [ $# -ge 2 ] || usage; fonts=(-fp "$2"); shift 2 ;;
    --expect-output) [ $# -ge 2 ] || usage; expect=$2; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
case $close in click|escape) ;; *) usage ;; esac
program=$1
shift

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
  exit 77
fi
name=${name:-$(basename "$program")}

work=$(mktemp -d)
xvfb_pid="" program_pid=""

cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/program.log" ]; then
    echo "--- program output:" >&2
    cat "$work/program.log" >&2
  fi
  exit 1
}

for tool in xdotool xwd xwininfo "$converter" "$program"; do
  [ -n "$tool" ] && command -v "$tool" >/dev/null || fail "missing ${tool:-the xwd_to_png helper (--converter)}"
done

program_alive() { [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; }

# Xvfb picks a free display itself and writes its number once it accepts clients.
# -noreset: a message box closing its connection must not reset the server.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "${fonts[@]}" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.05
  done
  [ -s "$work/display" ] || fail "Xvfb gave no display number within 10 s"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# Ids of the viewable windows named $1 (the whole name when $2 is exact, its
# start when prefix). xwininfo, not xdotool search: xdotool cannot read every
# encoding of a window name (SDL's X11 message box names its window in one).
viewable_windows() {
  local id title
  xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "\(.*\)": (.*$/\1 \2/p' |
    while read -r id title; do
      if [ "$title" = "$1" ] || { [ "$2" = prefix ] && [ "${title#"$1"}" != "$title" ]; }; then
        xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable" && echo "$id"
      fi
    done
}

# Prints the id of the first viewable window named $1 (exact or prefix: $2).
# Runs in a command substitution: callers exit on its failure.
await_window() {
  for _ in $(seq 100); do
    local id
    id=$(viewable_windows "$1" "$2" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    program_alive || fail "the program ended before a window named \"$1\" appeared"
    sleep 0.1
  done
  fail "no window named \"$1\" within 10 s"
}

# Saves the screen as NAME.png and checks it, as soon as the check passes:
# the screen is taken every 0.1 s until it shows what it should, for at most
# 3 s (a loaded machine may be slow to present the first frame).
screenshot() {  # NAME CHECK [--bounds RECT]
  local shot=$1 check=$2
  shift 2
  local deadline=$(($(date +%s%N) + 3000000000)) try=0
  while :; do
    try=$((try + 1))
    xwd -root -silent >"$work/screen.xwd" || fail "xwd could not take a screenshot"
    if "$converter" "$work/screen.xwd" "$PWD/$shot.png" --check "$check" "$@" 2>"$work/check.log"; then
      echo "screenshot: $PWD/$shot.png (try $try)"
      return 0
    fi
    [ "$(date +%s%N)" -lt "$deadline" ] || break
    sleep 0.1
  done
  cat "$work/check.log" >&2
  fail "the screenshot $PWD/$shot.png does not show what it should within 3 s"
}

dismiss_box() {
  local id
  id=$(await_window "$box" exact) || exit 1
  screenshot "${name}_box" visible
  xdotool windowfocus --sync "$id" key Return || fail "could not press Return in the box"
  for _ in $(seq 50); do
    [ -z "$(viewable_windows "$box" exact)" ] && return 0
    sleep 0.1
  done
  fail "Return did not dismiss the box"
}

end_program() {
  local id=$1
  if [ "$close" = click ]; then
    xdotool mousemove 512 384 click 1 || fail "could not click"
  else
    xdotool windowfocus --sync "$id" key Escape || fail "could not press Escape"
  fi
  for _ in $(seq 40); do
    program_alive || break
    sleep 0.05
  done
  program_alive && fail "the program was still running 2 s after the $close"
  wait "$program_pid"
  local status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "the program exited with status $status after the $close"
}

start_display
"$program" "$@" >"$work/program.log" 2>&1 &
program_pid=$!
[ -n "$box" ] && dismiss_box
window=$(await_window "Meshcraft" prefix) || exit 1
screenshot "$name" scene "${bounds[@]}"
program_alive || fail "the program ended on its own"
end_program "$window"
if [ -n "$expect" ] && ! grep -qF -- "$expect" "$work/program.log"; then
  fail "the program's output does not say \"$expect\""
fi
echo "PASS: $name ($close)"
