#!/bin/sh
# Runs every fuzz target over its seed corpus and then a short, fixed number of mutated inputs
# (the same inputs on every machine: the random seed is fixed). Fails on the first crash.
#   fuzz/smoke.sh [build-dir]     (default: build-fuzz, configured with -DLYAPUNOV_FUZZ=ON)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-fuzz}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Whole-screen pictures cost ~50 ms each under the sanitizers, so that target gets fewer inputs.
runs_for() {
  case $1 in
    pcx_reader) echo 400 ;;
    *) echo 20000 ;;
  esac
}

status=0
for target in param_file pcx_reader dialogue settings; do
  binary="$build/fuzz/${target}_fuzzer"
  if [ ! -x "$binary" ]; then
    echo "fuzz smoke: $binary is missing (build the fuzz targets first)" >&2
    exit 2
  fi
  mkdir -p "$scratch/$target"
  runs=$(runs_for "$target")
  start=$(date +%s)
  if "$binary" -seed=1 -runs="$runs" -max_len=40000 -artifact_prefix="$scratch/$target-" \
      "$scratch/$target" "$here/corpus/$target" >"$scratch/$target.log" 2>&1; then
    echo "fuzz smoke: $target: $runs inputs, no crash ($(($(date +%s) - start)) s)"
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
