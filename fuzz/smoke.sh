#!/bin/sh
# Runs every fuzz target over its seed corpus and then a short, fixed number of mutated inputs
# (the same inputs on every machine: the random seed is fixed). Fails on the first crash.
#   fuzz/smoke.sh [build-dir]     (default: build-fuzz, configured with -DLYAPUNOV_FUZZ=ON)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-fuzz}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A whole-screen picture costs 50 to 200 ms under the sanitizers: the seeds named whole_* are
# each run once, and only the others are mutated. Every target has a time limit too, in case
# of a slow build.
seeds_to_mutate() {
  mkdir -p "$scratch/seeds-$1"
  for seed in "$here/corpus/$1"/*; do
    case $(basename "$seed") in
      whole_*) ;;
      *) cp "$seed" "$scratch/seeds-$1/" ;;
    esac
  done
  echo "$scratch/seeds-$1"
}

status=0
for target in $(cat "$here/targets"); do
  binary="$build/fuzz/${target}_fuzzer"
  if [ ! -x "$binary" ]; then
    echo "fuzz smoke: $binary is missing (build the fuzz targets first)" >&2
    exit 2
  fi
  mkdir -p "$scratch/$target"
  runs=20000
  start=$(date +%s)
  whole=$(ls "$here/corpus/$target"/whole_* 2>/dev/null || true)
  # shellcheck disable=SC2086 # one argument per seed file
  if { [ -z "$whole" ] || "$binary" $whole >"$scratch/whole-$target.log" 2>&1 ||
         { cat "$scratch/whole-$target.log" >"$scratch/$target.log"; false; }; } &&
      "$binary" -seed=1 -runs="$runs" -max_total_time=30 -max_len=40000 \
        -artifact_prefix="$scratch/$target-" "$scratch/$target" "$(seeds_to_mutate "$target")" \
        >"$scratch/$target.log" 2>&1; then
    done_runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$scratch/$target.log")
    echo "fuzz smoke: $target: ${done_runs:-$runs} inputs, no crash ($(($(date +%s) - start)) s)"
  else
    echo "fuzz smoke: $target FAILED:" >&2
    grep -m 5 -E "expectation failed|ERROR:|runtime error|SUMMARY" "$scratch/$target.log" >&2 ||
      tail -n 25 "$scratch/$target.log" >&2
    for crash in "$scratch/$target"-*; do
      [ -e "$crash" ] && echo "input (base64): $(base64 -w0 "$crash")" >&2
    done
    status=1
  fi
done
exit $status
