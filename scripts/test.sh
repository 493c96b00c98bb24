#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice: a regular build
# with warnings as errors, and an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/install-packages.sh"

passed=0
run_suite() {
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" -DLYAPUNOV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  passed=$((passed + $(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')))
}

run_suite "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DLYAPUNOV_SANITIZE=ON

# Fuzz targets (clang's libFuzzer with the sanitizers), each for a short fixed number of inputs.
CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=Debug \
  -DLYAPUNOV_FUZZ=ON -DLYAPUNOV_TESTS=OFF >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs"
"$top/fuzz/smoke.sh" "$top/build-fuzz"
passed=$((passed + $(wc -l <"$top/fuzz/targets")))

# Every step above stops the script at its first failure, so reaching here means all passed.
echo "lyapunov: $passed passed, 0 failed"
