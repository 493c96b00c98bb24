#!/usr/bin/env python3
"""The whole program against the program before cycle replay, side by side in one run: wall
time of three new jobs (the sample, a heavy job whose orbits mostly repeat, a chaotic one whose
orbits do not), the two programs' files compared byte for byte, the peak memory on the heavy job,
and how long a key takes to end a heavy job of 65535 iterations.

    bench/compare_before.py TOP BENCHMARK_BUILD BEFORE_DIR WORK_DIR RUNS JOBS

The program is BENCHMARK_BUILD/lyapunov; the one before is built from git into BEFORE_DIR (see
before_build.py). Both run at all threads, by turns, so that both see the same machine: it is
shared, and its speed drifts from minute to minute.
"""
import os
import random
import shutil
import statistics
import sys
from dataclasses import dataclass

sys.dont_write_bytecode = True  # no __pycache__ left in the sources
from before_build import BEFORE_COMMIT, build_before, why_not_buildable
from program_runs import Job, job_file_contents, peak_rss_kib, run_new_job
from stop_latency import stop_once

SAMPLE = Job("sample", "2.5", "3.4", "3.4", "4", "AB", 400)
HEAVY = Job("heavy", "2.5", "3.4", "3.4", "4", "ABBABAABBAABABBABAAB", 2000)
CHAOTIC = Job("chaotic", "3.9", "4", "3.9", "4", "AB", 2000)
HEAVY_LONG = Job("heavy65535", "2.5", "3.4", "3.4", "4", "ABBABAABBAABABBABAAB", 65535)
# Keys at several moments of the scan, the first in its first rows; the same for both programs.
STOP_DELAYS_S = (0.1, 0.5, 1.0, 2.0, 3.0)


def line(what, value, target, ok):
    print(f"{'meets' if ok else 'MISSES'}  {what}: {value} (target {target})")


def spread(values, unit_scale, unit):
    return (f"median {statistics.median(values) * unit_scale:.1f} {unit} (min "
            f"{min(values) * unit_scale:.1f}, max {max(values) * unit_scale:.1f})")


@dataclass(frozen=True)
class Comparison:
    before_s: float  # median wall times
    after_s: float
    same_files: bool  # both programs' files the same byte for byte after every pair
    interval: tuple  # of the ratio, see ratio_interval

    @property
    def ratio(self):
        return self.before_s / self.after_s

    def interval_text(self):
        return f"90 % interval {self.interval[0]:.2f} to {self.interval[1]:.2f}"


def by_turns(before, after, job, runs, directories):
    """Wall times of each program on the job, run in pairs whose order changes every time, and
    the pairs after which the two programs' files were not the same byte for byte."""
    programs = (before, after)
    for program in programs:
        run_new_job(program, job, directories[program])  # file cache and the processor warm
    walls = {program: [] for program in programs}
    differing = []
    for turn in range(runs):
        for program in programs if turn % 2 == 0 else reversed(programs):
            walls[program].append(run_new_job(program, job, directories[program])[0])
        contents = [job_file_contents(job, directories[program]) for program in programs]
        if contents[0] != contents[1]: differing.append(turn + 1)
    return walls[before], walls[after], differing


def ratio_interval(walls_before, walls_after, level=0.9, resamples=2000):
    """Bootstrap interval of the ratio of the medians: on a busy host one run in a few is slowed
    by other work, and the interval shows how far the ratio could move with other draws of it.
    The pairs are resampled whole, since the two runs of a pair share their minute."""
    draw = random.Random(17)
    pairs = list(zip(walls_before, walls_after))
    ratios = sorted(
        statistics.median(b for b, _ in sample) / statistics.median(a for _, a in sample)
        for sample in ([draw.choice(pairs) for _ in pairs] for _ in range(resamples)))
    cut = int(resamples * (1 - level) / 2)
    return ratios[cut], ratios[-1 - cut]


def side_by_side(before, after, work):
    """Each program copied to a path as long as the other's, and run from a directory named as
    long: where a process's arguments and environment lie on its stack can move its speed by a
    few per cent, and that should not take sides. The copies and their directories."""
    directories = {}
    for program, name in ((before, "old"), (after, "new")):
        copy = os.path.join(work, name, "lyapunov")
        os.makedirs(os.path.join(work, name, "job"), exist_ok=True)
        shutil.copy2(program, copy)
        directories[copy] = os.path.join(work, name, "job")
    before, after = (os.path.join(work, name, "lyapunov") for name in ("old", "new"))
    return before, after, directories


def compare_job(job, runs, before, after, directories):
    walls_before, walls_after, differing = by_turns(before, after, job, runs, directories)
    result = Comparison(statistics.median(walls_before), statistics.median(walls_after),
                        not differing, ratio_interval(walls_before, walls_after))
    pair_ratios = [b / a for b, a in zip(walls_before, walls_after)]
    print(f"{job.name} ({job.describe()}), {runs} runs each:")
    print(f"  before {spread(walls_before, 1e3, 'ms')}")
    print(f"  after  {spread(walls_after, 1e3, 'ms')}")
    print(f"  before / after {result.ratio:.2f} x, {result.interval_text()} (pair by pair "
          f"{min(pair_ratios):.2f} to {max(pair_ratios):.2f}; fastest against fastest "
          f"{min(walls_before) / min(walls_after):.2f} x)")
    print(f"  .dta and .pcx byte for byte the same in every pair" if not differing else
          f"  .dta or .pcx DIFFER after pairs {', '.join(map(str, differing))}")
    return result


def compare_stops(runs, before, after, directories):
    stops = {before: [], after: []}
    for turn in range(runs):
        delay = STOP_DELAYS_S[turn % len(STOP_DELAYS_S)]
        order = (before, after) if turn % 2 == 0 else (after, before)
        for program in order:
            stops[program].append(stop_once(program, HEAVY_LONG, directories[program], delay))
    print(f"key to exit, {HEAVY_LONG.name} ({HEAVY_LONG.describe()}), {runs} keys each at "
          f"{', '.join(f'{d:g}' for d in STOP_DELAYS_S[:runs])} s into the scan:")
    for name, program in (("before", before), ("after", after)):
        found = stops[program]
        key_to_exit = [s.key_to_exit_ms for s in found]
        print(f"  {name:6} key to exit {spread(key_to_exit, 1, 'ms')}; of it key to save "
              f"{spread([s.key_to_save_ms for s in found], 1, 'ms')}, save and exit "
              f"{spread([s.save_ms for s in found], 1, 'ms')}")
        print(f"         stopped at {'; '.join(s.position for s in found)}")
    return stops[after]


def main():
    # Absolute, since every run starts in a directory of its own.
    top, benchmark_build, before_dir, work = map(os.path.abspath, sys.argv[1:5])
    runs, jobs = int(sys.argv[5]), int(sys.argv[6])
    print(f"== whole program against the program before cycle replay ({BEFORE_COMMIT[:12]})")
    reason = why_not_buildable(top)
    if reason is not None:
        print(f"skipped: {reason}")
        return
    before = build_before(top, benchmark_build, before_dir, jobs)
    after = os.path.join(benchmark_build, "lyapunov")
    # The host is shared: how busy it was tells how far to trust the ratios (the minute's load
    # counts the benchmarks run just before, too).
    print(f"load average over the last minute: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"before: {before}")
    print(f"after:  {after}")
    before, after, directories = side_by_side(before, after, work)

    # Short runs are the most at the mercy of other work: twice as many of them.
    sample = compare_job(SAMPLE, 2 * runs, before, after, directories)
    # A heavy run takes a second or more before cycle replay: fewer of them, but an even number,
    # so that each program goes first as often as the other.
    heavy_runs = max(3, runs // 3)
    heavy = compare_job(HEAVY, heavy_runs + heavy_runs % 2, before, after, directories)
    chaotic = compare_job(CHAOTIC, 2 * runs, before, after, directories)
    rss_after = peak_rss_kib(after, HEAVY, directories[after])
    rss_before = peak_rss_kib(before, HEAVY, directories[before])
    print(f"peak RSS on {HEAVY.name}: after {rss_after} KiB, before {rss_before} KiB")
    stops = compare_stops(max(3, min(runs // 3, len(STOP_DELAYS_S))), before, after, directories)

    print()
    print("== against the targets (before / after)")
    line("heavy job, whole program at all threads",
         f"{heavy.ratio:.2f} x ({heavy.interval_text()})", ">= 3 x", heavy.ratio >= 3)
    line("sample job, whole program at all threads",
         f"{sample.ratio:.2f} x ({sample.interval_text()})", ">= 1.3 x", sample.ratio >= 1.3)
    slower = chaotic.after_s / chaotic.before_s - 1
    line("chaotic job, whole program at all threads",
         f"{chaotic.ratio:.2f} x, {slower * 100:+.1f} % time ({chaotic.interval_text()})",
         "no more than 5 % slower", slower <= 0.05)
    # The slowest stop against the save it made: a key must end every scan in time.
    worst = max(stops, key=lambda s: s.key_to_save_ms)
    line(f"key to exit, {HEAVY_LONG.name}, slowest of {len(stops)}",
         f"{worst.key_to_exit_ms:.1f} ms against 30 ms + save {worst.save_ms:.1f} ms",
         "key to exit <= 30 ms + save", worst.key_to_save_ms <= 30)
    same = {"sample": sample.same_files, "heavy": heavy.same_files, "chaotic": chaotic.same_files}
    line("files byte for byte the same as before's", ", ".join(
        f"{name} {'same' if ok else 'DIFFERENT'}" for name, ok in same.items()),
         "all the same", all(same.values()))
    line(f"peak memory of the program on {HEAVY.name}", f"{rss_after / 1024:.1f} MiB", "< 32 MiB",
         rss_after < 32 * 1024)


if __name__ == "__main__":
    main()
