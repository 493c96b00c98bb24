#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs the whole test suite
# twice (a regular build with warnings as errors, and an AddressSanitizer +
# UndefinedBehaviorSanitizer build), the engine, whole-program and export tests a third time
# under ThreadSanitizer, every fuzz target for a fixed number of inputs, and builds and checks the
# Debian package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${LYAPUNOV_JOBS:-$(nproc)}  # parallel build and test jobs

"$top/scripts/install-packages.sh" test

# The sources as clang-format writes them (the tracked files, or all of them outside git).
if sources=$(git -C "$top" ls-files '*.cc' '*.h' 2>/dev/null) && [ -n "$sources" ]; then
  (cd "$top" && echo "$sources" | xargs clang-format --dry-run --Werror)
else
  find "$top/src" "$top/tests" "$top/bench" "$top/fuzz" \( -name '*.cc' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
fi
echo "formatting: as clang-format writes it"

passed=0
# run_suite DIR LABELS CMAKE-OPTIONS...: LABELS is a ctest label expression ("" for all tests).
run_suite() {
  local dir=$1 labels=$2
  shift 2
  local select=()
  [ -n "$labels" ] && select=(-L "$labels")
  cmake -S "$top" -B "$dir" -DLYAPUNOV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" "${select[@]}"
  passed=$((passed + $(ctest --test-dir "$dir" -N "${select[@]}" | sed -n 's/^Total Tests: //p')))
}

run_suite "$top/build-test" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The Debian package from the same tree: its fields, its files, its programs.
"$top/scripts/check-package.sh" "$top/build-test"
passed=$((passed + 1))
run_suite "$top/build-sanitize" "" -DCMAKE_BUILD_TYPE=Debug -DLYAPUNOV_SANITIZE=ON
# The worker threads and everything around them (the export renders on them too), under
# ThreadSanitizer.
run_suite "$top/build-tsan" '^(engine|e2e|export)$' -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLYAPUNOV_TSAN=ON

# Fuzz targets (clang's libFuzzer with the sanitizers), each for a short fixed number of inputs.
CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=Debug \
  -DLYAPUNOV_FUZZ=ON -DLYAPUNOV_TESTS=OFF >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs"
"$top/fuzz/smoke.sh" "$top/build-fuzz"
passed=$((passed + $(wc -l <"$top/fuzz/targets")))

# Every step above stops the script at its first failure, so reaching here means all passed.
echo "lyapunov: $passed passed, 0 failed"
