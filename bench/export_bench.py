#!/usr/bin/env python3
"""lyapunov-export against the scan: time per pixel of a fresh render at 640 x 480 and at larger
sizes, against the whole program's full scan of the same job (start to exit, both files), and
the peak memory of a render at 8192 x 6144.

    bench/export_bench.py LYAPUNOV LYAPUNOV_EXPORT WORK_DIR RUNS
"""
import os, shutil, statistics, subprocess, sys, time

program, export, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
dialogue = b"2.5\n3.4\n3.4\n4\nAB\n0.5\n400\ny"
env = dict(os.environ, LYAPUNOV_DISPLAY="none")
scan_dir = os.path.join(work, "scan")
export_dir = os.path.join(work, "export")
for d in (scan_dir, export_dir):
    os.makedirs(d, exist_ok=True)


def scan_once():
    for name in ("sample.dta", "sample.pcx"):
        path = os.path.join(scan_dir, name)
        if os.path.exists(path): os.remove(path)
    start = time.perf_counter()
    subprocess.run([program, "sample"], input=dialogue, cwd=scan_dir, env=env,
                   stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def export_once(arguments, timed=None):
    command = (timed or []) + [export, "sample", "-o", "out.png"] + arguments
    start = time.perf_counter()
    result = subprocess.run(command, cwd=export_dir, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, check=True)
    wall = time.perf_counter() - start
    assert os.path.getsize(os.path.join(export_dir, "out.png")) > 0
    return wall, result.stderr.decode()


scan_once()  # the sample job, complete, for the export to read; and the file cache warm
shutil.copy(os.path.join(scan_dir, "sample.dta"), export_dir)
export_once(["--size", "640x480"])

# By turns, so that both see the same machine: it is shared, and its speed drifts.
scans, exports = [], []
for _ in range(runs):
    scans.append(scan_once())
    exports.append(export_once(["--size", "640x480"])[0])
scan = statistics.median(scans)
small = statistics.median(exports)
scan_ns = scan / (640 * 480) * 1e9

larger = []
for width, height, repeats in ((2560, 1920, 5), (8192, 6144, 3)):
    walls = [export_once(["--size", f"{width}x{height}"])[0] for _ in range(repeats)]
    wall = statistics.median(walls)
    larger.append((width, height, repeats, wall, wall / (width * height) * 1e9))

# Peak memory: a cheap job (1 iteration) at 8192 x 6144, so the encoder and the rows waiting for
# it are what the memory holds.
with open(os.path.join(export_dir, "cheap.dta"), "wb") as f:
    f.write(b" 2.50000000000000E+0000\r\n 3.40000000000000E+0000\r\n 3.40000000000000E+0000\r\n"
            b" 4.00000000000000E+0000\r\n0\r\n0\r\nAB\r\n 5.00000000000000E-0001\r\n1\r\n")
start = time.perf_counter()
report = subprocess.run(["/usr/bin/time", "-v", export, "cheap", "--size", "8192x6144", "-o",
                         "cheap.png"], cwd=export_dir, env=env, stderr=subprocess.PIPE,
                        check=True).stderr.decode()
cheap_wall = time.perf_counter() - start
rss_kib = int(next(l for l in report.splitlines() if "Maximum resident set size" in l).split()[-1])
cheap_bytes = os.path.getsize(os.path.join(export_dir, "cheap.png"))

print(f"whole program, full sample scan: median {scan * 1e3:.1f} ms of {runs} "
      f"(min {min(scans) * 1e3:.1f}, max {max(scans) * 1e3:.1f}) = {scan_ns:.1f} ns per pixel")
print(f"export --size 640x480, by turns with it: median {small * 1e3:.1f} ms "
      f"(min {min(exports) * 1e3:.1f}, max {max(exports) * 1e3:.1f}) = "
      f"{small / (640 * 480) * 1e9:.1f} ns per pixel")
for width, height, repeats, wall, ns in larger:
    print(f"export --size {width}x{height}: median {wall:.2f} s of {repeats} = {ns:.1f} ns per pixel")
print(f"export of a 1-iteration job at 8192x6144: {cheap_wall:.2f} s, peak RSS {rss_kib} KiB, "
      f"file {cheap_bytes / 2**20:.1f} MiB")
print()
print("== against the targets")


def line(what, value, target, ok):
    print(f"{'meets' if ok else 'MISSES'}  {what}: {value} (target {target})")


ratio = small / scan
line("export at 640x480 per pixel vs the scan's", f"{ratio:.2f} x", "<= 1.30 x", ratio <= 1.3)
for width, height, _, _, ns in larger:
    r = ns / scan_ns
    line(f"export at {width}x{height} per pixel vs the scan's", f"{ns:.1f} vs {scan_ns:.1f} ns = "
         f"{r:.2f} x", "<= 1.30 x", r <= 1.3)
line("peak memory of the export at 8192x6144", f"{rss_kib / 1024:.1f} MiB", "< 64 MiB",
     rss_kib < 64 * 1024)
