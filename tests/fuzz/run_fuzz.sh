#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into BUILD_DIR and runs each for
# SECONDS seconds (default 30), seeded with the small hand-made files of
# tests/fuzz/seeds/ (and, for the .x targets, the real-world files of
# tests/data/xfiles).
#   tests/fuzz/run_fuzz.sh BUILD_DIR [SECONDS] [TARGET...]
# Crashes land in BUILD_DIR/fuzz-artifacts/; the script then exits non-zero.
# Environment: FUZZ_JOBS (parallel workers, default 1), FUZZ_CORPUS_DIR (a
# corpus kept per target from run to run; default: a fresh one each run),
# FUZZ_MAX_LEN (instead of each target's own), MC_XFILES_DIR (another .x corpus),
# FUZZ_CMAKE_ARGS (more cmake arguments, e.g. -DMC_WERROR=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS] [TARGET...]}
seconds=${2:-30}
shift $(( $# < 2 ? $# : 2 ))
xfiles=${MC_XFILES_DIR:-$root/tests/data/xfiles}
jobs=${FUZZ_JOBS:-1}
MC_FUZZ_FLAGS="-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer -g"

# A folder already configured for fuzzing (CI's sanitizer build, which runs
# the tests too) is used as it is; otherwise it is configured here. UBSan
# halts (-fno-sanitize-recover) in the libraries as in the targets.
if [ ! -f "$build/fuzz_targets.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMC_FUZZ=ON -DMC_TESTS=OFF \
    -DMC_BENCH=OFF -DCMAKE_C_FLAGS="$MC_FUZZ_FLAGS" -DCMAKE_CXX_FLAGS="$MC_FUZZ_FLAGS" ${FUZZ_CMAKE_ARGS:-} >/dev/null
fi
declare -A seedsOf dictOf maxLenOf
while read -r name seeds dict maxLen; do
  [ -n "$name" ] || continue
  seedsOf[$name]=$seeds
  dictOf[$name]=$dict
  maxLenOf[$name]=$maxLen
done <"$build/fuzz_targets.txt"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(awk 'NF {print $1}' "$build/fuzz_targets.txt")
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/fuzz-artifacts"
status=0
for t in "${targets[@]}"; do
  seeds=${seedsOf[$t]:--}
  if [ -n "${FUZZ_CORPUS_DIR:-}" ]; then
    corpus="$FUZZ_CORPUS_DIR/$t"
  else
    corpus=$(mktemp -d)
  fi
  mkdir -p "$corpus"
  if [ "$seeds" != - ]; then
    cp -n "$root/tests/fuzz/seeds/$seeds"/* "$corpus/"
    if [ "$seeds" = xfile ] && [ -d "$xfiles" ]; then
      find "$xfiles" -maxdepth 1 -type f -iname '*.x' -exec cp -n {} "$corpus/" \;
    fi
  fi
  dict=()
  [ "${dictOf[$t]:--}" != - ] && dict=(-dict="$root/tests/fuzz/${dictOf[$t]}")
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-fork="$jobs")
  echo "=== $t: ${seconds}s on $jobs worker(s)"
  log="$build/fuzz-artifacts/$t.log"
  set +e
  maxLen=${FUZZ_MAX_LEN:-${maxLenOf[$t]:-65536}}
  "$build/bin/$t" "${dict[@]}" "${parallel[@]}" -max_total_time="$seconds" -max_len="$maxLen" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  tail -n 25 "$log"
  [ $rc -eq 0 ] || { echo "$t failed (exit $rc); see $log"; status=1; }
  [ -n "${FUZZ_CORPUS_DIR:-}" ] || rm -rf "$corpus"
done
exit $status
