#!/usr/bin/env python3
"""Deep views against the program before equal rates were computed once, side by side in one
run: wall time of the whole program on a chaotic view 2e-5 wide, whose columns and rows mostly
share their single-precision rates, and on the sample and a chaotic job, where nothing repeats
and nothing may be slower; the two programs' files compared byte for byte.

    bench/deep_view_bench.py TOP BENCHMARK_BUILD BEFORE_DIR WORK_DIR RUNS JOBS

The program is BENCHMARK_BUILD/lyapunov; the one before is built from git into BEFORE_DIR (see
before_build.py) at EQUAL_RATES_BEFORE.
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ left in the sources
from before_build import build_before, why_not_buildable
from compare_before import CHAOTIC, SAMPLE, compare_job, line, side_by_side
from program_runs import Job

# The program before equal rates were computed once.
EQUAL_RATES_BEFORE = "1a7e815110b8a11167350925ae9687c2ad1e4156"
# 2e-5 wide about (3.9, 3.95), in the chaotic corner of the AB picture.
DEEP = Job("deep", "3.89999", "3.90001", "3.9499925", "3.9500075", "AB", 2000)


def main():
    top, benchmark_build, before_dir, work = map(os.path.abspath, sys.argv[1:5])
    runs, jobs = int(sys.argv[5]), int(sys.argv[6])
    print(f"== deep views against the program before equal rates ({EQUAL_RATES_BEFORE[:12]})")
    reason = why_not_buildable(top, EQUAL_RATES_BEFORE)
    if reason is not None:
        print(f"skipped: {reason}")
        return
    before = build_before(top, benchmark_build, before_dir, jobs, EQUAL_RATES_BEFORE)
    after = os.path.join(benchmark_build, "lyapunov")
    print(f"load average over the last minute: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    before, after, directories = side_by_side(before, after, work)

    deep = compare_job(DEEP, runs + runs % 2, before, after, directories)
    sample = compare_job(SAMPLE, 2 * runs, before, after, directories)
    chaotic = compare_job(CHAOTIC, 2 * runs, before, after, directories)

    print()
    print("== against the targets (before / after)")
    line("deep chaotic view 2e-5 wide, whole program at all threads",
         f"{deep.ratio:.2f} x ({deep.interval_text()})", ">= 8 x", deep.ratio >= 8)
    for name, result in (("sample", sample), ("chaotic job", chaotic)):
        slower = result.after_s / result.before_s - 1
        line(f"{name}, whole program at all threads",
             f"{result.ratio:.2f} x, {slower * 100:+.1f} % time ({result.interval_text()})",
             "no slower, within 3 %", slower <= 0.03)
    same = {"deep": deep.same_files, "sample": sample.same_files, "chaotic": chaotic.same_files}
    line("files byte for byte the same as before's",
         ", ".join(f"{name} {'same' if ok else 'DIFFERENT'}" for name, ok in same.items()),
         "all the same", all(same.values()))


if __name__ == "__main__":
    main()
