#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite twice: once
# in a normal build and once built with AddressSanitizer and
# UndefinedBehaviorSanitizer; then runs each fuzz target for about a minute.
# First it checks that every #include follows the map of layers.
#
# Every step runs even when an earlier one failed, so that one run shows
# everything that is wrong; the last line sums it up:
#   summary: 412 tests in 61 suites: 412 passed, 0 failed (normal build);
#   412 passed, 0 failed (sanitizers); 3 fuzz targets run, 0 failed
# (one line; "; the layer check failed" is added when an include goes
# against the map of layers), and the exit status is 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || { echo "summary: dependencies could not be installed"; exit 1; }

jobs=$(nproc)
failures=0

# Includes that go against the map of layers: cheap, so first.
layers_note=""
if ! bash scripts/check_layers.sh; then
  failures=$((failures + 1))
  layers_note="; the layer check failed"
fi

# The result of one ctest run, from its own closing line
# ("100% tests passed, 0 tests failed out of 412"): "P passed, F failed".
ctest_result() {
  local line
  line=$(grep -E '[0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    echo "$((BASH_REMATCH[2] - BASH_REMATCH[1])) passed, ${BASH_REMATCH[1]} failed"
  else
    echo "no result"
  fi
}

# Builds one tree and runs its tests; answers the result for the summary.
# Arguments: the build folder, then the configure options.
build_and_test() {
  local dir=$1
  shift
  local log="$dir.ctest.log"
  if ! cmake -S . -B "$dir" -G Ninja "$@" || ! cmake --build "$dir" -j "$jobs"; then
    failures=$((failures + 1))
    result="build failed"
    return
  fi
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failures=$((failures + 1))
  result=$(ctest_result "$log")
}

build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo
normal=$result
tests=$(ctest --test-dir build -N 2>/dev/null | sed -nE 's/^ *Test +#[0-9]+: (.*)$/\1/p')
test_count=$(grep -c . <<<"$tests")
suite_count=$(sed -E 's/\..*//' <<<"$tests" | sort -u | grep -c .)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTRIX_SANITIZE=ON
sanitized=$result
unset ASAN_OPTIONS UBSAN_OPTIONS

fuzz_log=build-fuzz.log
bash scripts/fuzz.sh 2>&1 | tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
fuzz_run=$(grep -c '^fuzzing ' "$fuzz_log")
fuzz_failed=0
if [ "$fuzz_status" -ne 0 ]; then
  failures=$((failures + 1))
  fuzz_failed=1
fi

echo "summary: $test_count tests in $suite_count suites: $normal (normal build); $sanitized (sanitizers);" \
  "$fuzz_run fuzz targets run, $fuzz_failed failed$layers_note"
[ "$failures" -eq 0 ]
