#!/usr/bin/env bash
# Builds a Release tree with the benchmarks and runs them: ns per orbit step of the literal and
# the fast engine, the whole program on the sample job (time and peak memory), and the soak.
#   bench/run.sh [build-dir]     (default: build-bench next to the sources)
# SOAK_STEPS sets the soak's length in orbit steps (default 1e9; 0 skips it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-bench}
jobs=${JOBS:-4}

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLYAPUNOV_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target lyapunov exponent_bench soak_test >/dev/null

echo "== engines: ns per orbit step (items_per_second = steps per second)"
"$build/bench/exponent_bench" --benchmark_min_time=1

echo
echo "== whole program on the sample job (640 x 480, AB, 400 iterations), no display"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for threads in 1 ""; do
  (
    cd "$work"
    rm -f sample.dta sample.pcx
    label=${threads:-all}
    printf '2.5\n3.4\n3.4\n4\nAB\n0.5\n400\ny' |
      LYAPUNOV_DISPLAY=none LYAPUNOV_THREADS=$threads /usr/bin/time -v "$build/lyapunov" sample \
        >/dev/null 2>time.txt
    test -s sample.dta && test -s sample.pcx
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
    echo "threads $label: wall $wall, peak RSS $rss KiB, both files written"
  )
done

steps=${SOAK_STEPS:-1e9}
if [ "$steps" != 0 ]; then
  echo
  echo "== soak: fast against literal"
  "$build/bench/soak_test" "$steps"
fi
