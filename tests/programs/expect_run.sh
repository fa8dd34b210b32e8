#!/usr/bin/env bash
# expect_run.sh STATUS PATTERN STREAM -- COMMAND...
# Runs COMMAND and checks its exit status and that STREAM (stdout or stderr)
# matches the extended regular expression PATTERN.
set -u
want_status=$1 pattern=$2 stream=$3
shift 4
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err"
status=$?
text=$([ "$stream" = stdout ] && cat "$out" || cat "$err")
if [ "$status" -ne "$want_status" ]; then
  echo "exit status $status, expected $want_status"; cat "$out" "$err"; exit 1
fi
if ! grep -Eq -- "$pattern" <<<"$text"; then
  echo "$stream does not match /$pattern/:"; echo "$text"; exit 1
fi
if [ "$stream" = stderr ] && [ "$(wc -l <<<"$text")" -ne 1 ]; then
  echo "expected one line on stderr:"; echo "$text"; exit 1
fi
