#!/usr/bin/env bash
# Builds a Release tree with the benchmarks and runs them: ns per orbit step of the literal and
# the fast engine, and of each vector kernel's measured step (in cycles too), the whole sample
# picture through the worker threads, saving it, the whole
# program on the sample job (median wall time and peak memory), lyapunov-export's fresh renders
# against that scan per pixel and its peak memory at 8192 x 6144, its exponent maps' peak memory
# and recolouring one against rendering afresh, how much of three jobs' orbits
# repeat and what replaying them costs, the time left the status shows against the truth, the
# whole program against the program before cycle replay (built from git), deep views against the
# program before equal rates were computed once, each against its target, and the soak.
#   bench/run.sh [build-dir]     (default: build-bench next to the sources)
# SOAK_STEPS sets the soak's length in orbit steps (default 1e9; 0 skips it). RUNS sets how many
# times the program runs for its median (default 15). COMPARE=0 skips the comparison with the
# program before cycle replay; BEFORE_BUILD is where that one is built (default: build-dir-before).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-bench}
jobs=${JOBS:-4}
runs=${RUNS:-15}

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLYAPUNOV_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target lyapunov lyapunov-export exponent_bench picture_save_bench \
  autosave_bench key_poll_bench live_view_bench soak_test orbit_repeats replay_share replay_cost \
  estimate_accuracy >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== engines: ns per orbit step (items_per_second = steps per second)"
# Five repetitions of each, and the fastest of them: the machine may be shared, and other work
# only ever adds time to a repetition (a core it shares slows it down without any steal time).
"$build/bench/exponent_bench" --benchmark_min_time=0.5 --benchmark_repetitions=5 \
  --benchmark_display_aggregates_only=true --benchmark_out="$work/engines.json" \
  --benchmark_out_format=json
echo
echo "== saving the sample picture"
TMPDIR="$work" "$build/bench/picture_save_bench" --benchmark_min_time=1

echo
echo "== saving the job during the scan (share: of a 30 s interval, the default)"
TMPDIR="$work" "$build/bench/autosave_bench" --benchmark_min_time=1

echo
echo "== polling the keyboard after every pixel: share of a sample scan (all threads)"
"$build/bench/key_poll_bench"

echo
echo "== the live view: its poll, one terminal frame of the sample picture, its share of a scan"
"$build/bench/live_view_bench"

echo
echo "== whole program on the sample job (640 x 480, AB, 400 iterations), no display"
python3 - "$build/lyapunov" "$work" "$runs" "$work/engines.json" "$build/bench/exponent_bench" <<'PY'
import json, os, statistics, subprocess, sys, time
program, work, runs, engines, bench_program = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
dialogue = b"2.5\n3.4\n3.4\n4\nAB\n0.5\n400\ny"
env = dict(os.environ, LYAPUNOV_DISPLAY="none")

def run_once(extra_env=None, timed=None):
    for name in ("sample.dta", "sample.pcx"):
        path = os.path.join(work, name)
        if os.path.exists(path): os.remove(path)
    command = [program, "sample"] if timed is None else timed + [program, "sample"]
    start = time.perf_counter()
    result = subprocess.run(command, input=dialogue, cwd=work, env=dict(env, **(extra_env or {})),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    wall = time.perf_counter() - start
    assert os.path.getsize(os.path.join(work, "sample.pcx")) > 0
    assert os.path.getsize(os.path.join(work, "sample.dta")) > 0
    return wall, result.stderr.decode()

def picture_once():
    out = subprocess.run([bench_program, "--benchmark_filter=picture_rows", "--benchmark_min_time=0",
                          "--benchmark_format=json"], capture_output=True, check=True).stdout
    return json.loads(out)["benchmarks"][0]["real_time"] / 1e3  # ms -> s

# The program and the engine's own picture run by turns, so that both see the same machine: it
# is shared, and its speed drifts from minute to minute.
run_once()  # warm the file cache
walls, pictures = [], []
for _ in range(runs):
    walls.append(run_once()[0])
    pictures.append(picture_once())
walls.sort()
pictures.sort()
wall = statistics.median(walls)
picture = statistics.median(pictures)
_, report = run_once(timed=["/usr/bin/time", "-v"])
rss_kib = int(next(l for l in report.splitlines() if "Maximum resident set size" in l).split()[-1])

# The fastest repetition of each benchmark, by name.
bench = {}
for b in json.load(open(engines))["benchmarks"]:
    if b.get("run_type") != "iteration": continue
    best = bench.get(b["run_name"])
    if best is None or b["items_per_second"] > best["items_per_second"]: bench[b["run_name"]] = b
literal = 1e9 / bench["literal_engine"]["items_per_second"]
one = bench["fast_engine/threads:1/real_time"]
many = next(b for n, b in bench.items() if n.startswith("fast_engine/threads:") and b is not one)
threads = int(many["run_name"].split("/")[1].split(":")[1])
fast1 = 1e9 / one["items_per_second"]

print(f"program: median wall {wall * 1e3:.1f} ms of {runs} runs (min {walls[0] * 1e3:.1f}, "
      f"max {walls[-1] * 1e3:.1f}), peak RSS {rss_kib} KiB, both files written")
print(f"engine's own picture at all threads, by turns with the program: median {picture * 1e3:.1f} ms "
      f"(min {pictures[0] * 1e3:.1f}, max {pictures[-1] * 1e3:.1f})")
sample_steps = 640 * 480 * 1300
print(f"(the sample's {sample_steps / 1e6:.0f} M steps at the all-thread rate above alone: "
      f"{sample_steps / many['items_per_second'] * 1e3:.1f} ms)")
print()
print("== against the targets")
def line(what, value, target, ok):
    print(f"{'meets' if ok else 'MISSES'}  {what}: {value} (target {target})")
ratio1 = literal / fast1
line("fast engine, 1 thread, vs literal", f"{fast1:.3f} vs {literal:.2f} ns/step = {ratio1:.1f} x",
     ">= 15 x", ratio1 >= 15)
scaling = many["items_per_second"] / (threads * one["items_per_second"])
line(f"fast engine, {threads} threads", f"{many['items_per_second'] / 1e9:.2f} G steps/s = "
     f"{scaling:.2f} x threads x 1-thread figure", ">= 0.80", scaling >= 0.8)
overhead = wall / picture
line("whole program vs the engine's own time for the picture (all threads)",
     f"{wall * 1e3:.1f} vs {picture * 1e3:.1f} ms = {overhead:.2f} x", "<= 1.30 x", overhead <= 1.3)
line("peak memory of the program", f"{rss_kib / 1024:.1f} MiB", "< 32 MiB", rss_kib < 32 * 1024)
PY

echo
echo "== lyapunov-export: fresh renders of the sample job per pixel against its full scan"
python3 "$top/bench/export_bench.py" "$build/lyapunov" "$build/lyapunov-export" "$work" "$runs"

echo
echo "== lyapunov-export: exponent maps, their peak memory, and recolouring one against rendering afresh"
# The fresh render of the heavy job at 2560 x 1920 is long: COLOUR_RUNS (default 3) sets its runs.
python3 "$top/bench/colour_bench.py" "$build/lyapunov-export" "$work" "${COLOUR_RUNS:-3}"
echo
python3 "$top/bench/movie_bench.py" "$build/lyapunov-export" "$work" "${MOVIE_RUNS:-3}"

echo
echo "== orbits that repeat, bit for bit: what replaying them could skip"
orbit_repeats() {
  local name=$1
  shift
  echo "$name ($1..$2 x $3..$4, $5, $7 iterations):"
  "$build/bench/orbit_repeats" "$@" | sed 's/^/  /'
}
orbit_repeats sample 2.5 3.4 3.4 4 AB 0.5 400
orbit_repeats heavy 2.5 3.4 3.4 4 ABBABAABBAABABBABAAB 0.5 2000
orbit_repeats chaotic 3.9 4 3.9 4 AB 0.5 2000
echo "and how many the fast engine finishes on their cycles:"
for job in "2.5 3.4 3.4 4 AB 0.5 400" "2.5 3.4 3.4 4 ABBABAABBAABABBABAAB 0.5 2000" \
  "3.9 4 3.9 4 AB 0.5 2000"; do
  # shellcheck disable=SC2086 # the job's seven values as seven arguments
  "$build/bench/replay_share" $job | sed 's/^/  /'
done
echo "and what recording and adding up the cycles Brent's method would see costs, one point in 29:"
for job in "2.5 3.4 3.4 4 AB 0.5 400" "2.5 3.4 3.4 4 ABBABAABBAABABBABAAB 0.5 2000" \
  "3.9 4 3.9 4 AB 0.5 2000"; do
  # shellcheck disable=SC2086 # the job's seven values as seven arguments
  "$build/bench/replay_cost" $job | sed 's/^/  /'
done

echo
echo "== the time left against the truth, at 20 to 80 % of the rows (target: within 30 %)"
"$build/bench/estimate_accuracy"

if [ "${COMPARE:-1}" != 0 ]; then
  echo
  before_build=${BEFORE_BUILD:-${build%/}-before}
  python3 "$top/bench/compare_before.py" "$top" "$build" "$before_build" "$work" "$runs" "$jobs"
  echo
  python3 "$top/bench/deep_view_bench.py" "$top" "$build" "${before_build}-equal-rates" \
    "$work/deep" "$runs" "$jobs"
fi

steps=${SOAK_STEPS:-1e9}
if [ "$steps" != 0 ]; then
  echo
  echo "== soak: fast against literal"
  "$build/bench/soak_test" "$steps"
fi
