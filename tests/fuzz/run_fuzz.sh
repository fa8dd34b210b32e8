#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into BUILD_DIR and runs each for
# SECONDS seconds (default 30), seeded with a copy of the shared .x corpus.
#   tests/fuzz/run_fuzz.sh BUILD_DIR [SECONDS] [TARGET...]
# Crashes land in BUILD_DIR/fuzz-artifacts/; the script then exits non-zero.
# Environment: MC_XFILES_DIR (seed folder), FUZZ_MAX_LEN (default 65536), FUZZ_JOBS,
# FUZZ_CMAKE_ARGS (more cmake arguments, e.g. -DMC_WERROR=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS] [TARGET...]}
seconds=${2:-30}
shift $(( $# < 2 ? $# : 2 ))
seeds=${MC_XFILES_DIR:-$root/../shared/xfiles}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMC_FUZZ=ON -DMC_TESTS=OFF \
  -DMC_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" ${FUZZ_CMAKE_ARGS:-} >/dev/null
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(grep -v '^$' "$build/fuzz_targets.txt")
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

mkdir -p "$build/fuzz-artifacts"
status=0
for t in "${targets[@]}"; do
  corpus=$(mktemp -d)
  [ -d "$seeds" ] && find "$seeds" -maxdepth 1 -type f -exec cp {} "$corpus/" \;
  dict=()
  [ -f "$root/tests/fuzz/$t.dict" ] && dict=(-dict="$root/tests/fuzz/$t.dict")
  echo "=== $t: ${seconds}s"
  log="$build/fuzz-artifacts/$t.log"
  set +e
  "$build/bin/$t" "${dict[@]}" -max_total_time="$seconds" -max_len="${FUZZ_MAX_LEN:-65536}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  tail -n 25 "$log"
  [ $rc -eq 0 ] || { echo "$t failed (exit $rc); see $log"; status=1; }
  rm -rf "$corpus"
done
exit $status
