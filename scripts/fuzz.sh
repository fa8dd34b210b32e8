#!/usr/bin/env bash
# A longer fuzzing run: each libFuzzer target for MINUTES minutes on
# FUZZ_JOBS workers (default 2), building into build-fuzz/ and keeping each
# target's corpus in build-fuzz/corpus/ from run to run. Crashes land in
# build-fuzz/fuzz-artifacts/ and the script exits non-zero.
#   scripts/fuzz.sh MINUTES [TARGET...]      e.g. scripts/fuzz.sh 60 fuzz_xparse
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:?usage: scripts/fuzz.sh MINUTES [TARGET...]}
shift
build=${BUILD_DIR:-$root/build-fuzz}
export FUZZ_JOBS=${FUZZ_JOBS:-2}
export FUZZ_CORPUS_DIR=${FUZZ_CORPUS_DIR:-$build/corpus}
exec "$root/tests/fuzz/run_fuzz.sh" "$build" $(( minutes * 60 )) "$@"
