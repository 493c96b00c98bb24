#!/usr/bin/env python3
"""lyapunov-export's exponent maps and their recolouring: the peak memory of writing a
10240 x 7680 map of the sample job and of making its PNG in three palettes, and the wall time
of recolouring a 2560 x 1920 map of the heavy job against rendering that PNG afresh, with the
recoloured picture's pixels set against the fresh one's.

    bench/colour_bench.py LYAPUNOV_EXPORT WORK_DIR [RUNS]

RUNS (default 3) is how many times each timed command runs for its median; the fresh render of
the heavy job takes some seconds even on many cores, so it is kept small.
"""
import os, shutil, statistics, struct, subprocess, sys, time, zlib

export, work = os.path.abspath(sys.argv[1]), sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
env = dict(os.environ, LYAPUNOV_DISPLAY="none")
colour_dir = os.path.join(work, "colour")
os.makedirs(colour_dir, exist_ok=True)


def job_file(name, sequence, iterations):
    # The sample's rectangle, not begun: nine lines, each ending CR LF.
    lines = ["2.5", "3.4", "3.4", "4", "0", "0", sequence, "0.5", str(iterations)]
    with open(os.path.join(colour_dir, name + ".dta"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode())


def thread_count():
    # As the export picks them: LYAPUNOV_THREADS when it names a positive number, else the
    # cores this process may run on; at most 256.
    text = os.environ.get("LYAPUNOV_THREADS", "")
    if text.isdigit() and int(text) > 0:
        return min(int(text), 256)
    try:
        return min(len(os.sched_getaffinity(0)), 256)
    except AttributeError:
        return min(os.cpu_count() or 1, 256)


def run(arguments, output):
    """Runs the export once under /usr/bin/time -v: its wall time and peak RSS in KiB."""
    path = os.path.join(colour_dir, output)
    if os.path.exists(path): os.remove(path)
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-v", export] + arguments, cwd=colour_dir, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    wall = time.perf_counter() - start
    assert os.path.getsize(path) > 0, output
    report = result.stderr.decode()
    rss_kib = int(next(l for l in report.splitlines() if "Maximum resident set size" in l).split()[-1])
    return wall, rss_kib


def png_image_data(path):
    """The header and the decompressed image data of a PNG, its text and time chunks left out."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    header, compressed, offset = b"", [], 8
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind in (b"IHDR", b"PLTE", b"tRNS"): header += kind + body
        elif kind == b"IDAT": compressed.append(body)
        offset += 12 + length
    return header, zlib.decompress(b"".join(compressed))


def same_pixels(a, b):
    """Whether two PNGs hold the same pixels, and how that was found."""
    if shutil.which("oiiotool"):
        result = subprocess.run(["oiiotool", a, b, "--diff"], capture_output=True, text=True)
        return result.returncode == 0, "decoded pixels, oiiotool --diff"
    return png_image_data(a) == png_image_data(b), "header and decompressed image data, text chunks left out"


threads = thread_count()
job_file("sample", "AB", 400)
job_file("heavy", "ABBABAABBAABABBABAAB", 2000)

# 1. The map of the sample job at 10240 x 7680: 78.6 M exponents, 300 MiB as floats.
big_w, big_h = 10240, 7680
map_wall, map_rss = run(["sample", "--exponents", "big.exr", "--size", f"{big_w}x{big_h}"], "big.exr")
map_bytes = os.path.getsize(os.path.join(colour_dir, "big.exr"))

# 2. Its PNG in three palettes, by turns; the median wall time and the highest peak of each.
recolourings = [("classic", []), ("fire, the picture's own range", ["--palette", "fire"]),
                ("viridis, equalised", ["--palette", "viridis", "--equalize"])]
big_walls = {name: [] for name, _ in recolourings}
big_rss = {name: 0 for name, _ in recolourings}
for _ in range(runs):
    for name, arguments in recolourings:
        wall, rss = run(["--from", "big.exr"] + arguments + ["-o", "big.png"], "big.png")
        big_walls[name].append(wall)
        big_rss[name] = max(big_rss[name], rss)
for name in ("big.exr", "big.png"):
    os.remove(os.path.join(colour_dir, name))  # 330 MiB between them

# 3. The heavy job at 2560 x 1920: its map written once, then recoloured and rendered afresh by
# turns, so that both see the same machine (it may be shared, and its speed drifts).
heavy_w, heavy_h = 2560, 1920
heavy_map_wall, _ = run(["heavy", "--exponents", "heavy.exr", "--size", f"{heavy_w}x{heavy_h}"],
                        "heavy.exr")
run(["--from", "heavy.exr", "-o", "recoloured.png"], "recoloured.png")  # the file cache warm
fresh_walls, recolour_walls = [], []
for _ in range(runs):
    fresh_walls.append(run(["heavy", "--size", f"{heavy_w}x{heavy_h}", "-o", "fresh.png"],
                           "fresh.png")[0])
    recolour_walls.append(run(["--from", "heavy.exr", "-o", "recoloured.png"], "recoloured.png")[0])
fresh = statistics.median(fresh_walls)
recolour = statistics.median(recolour_walls)
equal, method = same_pixels(os.path.join(colour_dir, "fresh.png"),
                            os.path.join(colour_dir, "recoloured.png"))

print(f"threads: {threads} (all the export may run on)")
print(f"map of the sample job at {big_w}x{big_h}: {map_wall:.2f} s, peak RSS {map_rss} KiB, "
      f"file {map_bytes / 2**20:.1f} MiB")
for name, _ in recolourings:
    walls = big_walls[name]
    print(f"its PNG, {name}: median {statistics.median(walls):.2f} s of {runs} "
          f"(min {min(walls):.2f}, max {max(walls):.2f}), peak RSS {big_rss[name]} KiB")
print(f"map of the heavy job at {heavy_w}x{heavy_h} (20 letters, 2000 iterations), written once: "
      f"{heavy_map_wall:.2f} s")
print(f"its PNG afresh: median {fresh:.2f} s of {runs} (min {min(fresh_walls):.2f}, "
      f"max {max(fresh_walls):.2f})")
print(f"its PNG from the map, by turns with it: median {recolour * 1e3:.0f} ms of {runs} "
      f"(min {min(recolour_walls) * 1e3:.0f}, max {max(recolour_walls) * 1e3:.0f})")
print()
print("== against the targets")


def line(what, value, target, ok):
    print(f"{'PASS' if ok else 'FAIL'}  {what}: {value} (target {target})")


line(f"peak memory of writing the {big_w}x{big_h} map", f"{map_rss / 1024:.1f} MiB", "< 64 MiB",
     map_rss < 64 * 1024)
for name, _ in recolourings:
    line(f"peak memory of its PNG, {name}", f"{big_rss[name] / 1024:.1f} MiB "
         f"({statistics.median(big_walls[name]):.2f} s)", "< 64 MiB", big_rss[name] < 64 * 1024)
ratio = fresh / recolour
line(f"heavy job at {heavy_w}x{heavy_h}, afresh vs from the map",
     f"{fresh:.2f} vs {recolour:.3f} s = {ratio:.1f} x", ">= 20 x", ratio >= 20)
line("classic PNG from the map vs afresh", f"{'same' if equal else 'different'} pixels ({method})",
     "the same", equal)
