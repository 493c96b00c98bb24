#!/usr/bin/env bash
# Installs what is missing, builds the Release programs at build/lyapunov and
# build/lyapunov-export, renders the job "sample" in the current directory (sample.dta and
# sample.pcx) and exports its picture to sample.png. Run again, it resumes the finished job:
# paints it back and writes the files again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-packages.sh" build
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DLYAPUNOV_TESTS=OFF >/dev/null
cmake --build "$top/build" --target lyapunov lyapunov-export -j"$(nproc)"

if [[ -e sample.dta ]]; then
  # A resumed job asks nothing; any byte on standard input would stop its scan.
  "$top/build/lyapunov" sample </dev/null
else
  # amin, amax, bmin, bmax, sequence, growth rate, iterations, and the confirmation.
  printf '2.5\n3.4\n3.4\n4\nAB\n0.5\n400\ny' | "$top/build/lyapunov" sample
fi
"$top/build/lyapunov-export" sample
echo "sample.dta, sample.pcx and sample.png are in $(pwd)"
