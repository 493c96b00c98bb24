#!/bin/sh
# Fuzzes every target for as long as one likes, one after the other, keeping what it learns:
#   fuzz/run.sh [seconds per target] [build-dir]     (defaults: 60, build-fuzz)
# New inputs collect in <build-dir>/fuzz-corpus/<target>/ (the committed seeds stay as they
# are), crashes in <build-dir>/fuzz-findings/. Exits nonzero when any target crashed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=${2:-build-fuzz}
findings="$build/fuzz-findings"
mkdir -p "$findings"

status=0
for target in $(cat "$here/targets"); do
  binary="$build/fuzz/${target}_fuzzer"
  if [ ! -x "$binary" ]; then
    echo "fuzz: $binary is missing (build the fuzz targets first)" >&2
    exit 2
  fi
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz: $target for $seconds s"
  if ! "$binary" -max_total_time="$seconds" -max_len=40000 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "$corpus" "$here/corpus/$target"; then
    echo "fuzz: $target crashed; the input is in $findings/" >&2
    status=1
  fi
done
exit $status
