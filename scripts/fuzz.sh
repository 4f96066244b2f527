#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, 60 by default) from its seed corpus in fuzz/corpus/<target>/.
# Inputs found to fail are left in build-fuzz/crashes/<target>/.
#
#   bash scripts/fuzz.sh [TARGET...]      all targets without arguments
set -euo pipefail
cd "$(dirname "$0")/.."

# Every fuzz target; each has fuzz/<target>.cc and fuzz/corpus/<target>/.
targets=(table_fuzz expr_fuzz ntx_fuzz memo_fuzz)
[ $# -gt 0 ] && targets=("$@")
seconds=${FUZZ_SECONDS:-60}

command -v clang++ >/dev/null || bash scripts/install-deps.sh

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIX_FUZZ=ON
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  # The seeds stay as they are; what the run adds goes to a scratch corpus.
  work=build-fuzz/corpus/$target
  crashes=build-fuzz/crashes/$target
  mkdir -p "$work" "$crashes"
  echo "fuzzing $target for ${seconds}s"
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "fuzz/corpus/$target"
done
