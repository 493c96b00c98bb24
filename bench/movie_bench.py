#!/usr/bin/env python3
"""lyapunov-export's movies: the peak memory of a 1920 x 1440 movie as PNG frames and as
videos, and the movie's time per pixel against single exports of the same frames at the same
size, by turns in one run.

    bench/movie_bench.py LYAPUNOV_EXPORT WORK_DIR [RUNS]

The single exports are `lyapunov-export --job VALUES --size WxH` for each frame's values, read
back from the frame's own text chunks, so both sides compute exactly the same pictures.
"""
import os, shutil, statistics, subprocess, sys, time

export, work = os.path.abspath(sys.argv[1]), sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
env = dict(os.environ, LYAPUNOV_DISPLAY="none")
movie_dir = os.path.join(work, "movie")
WIDTH, HEIGHT, FRAMES = 1920, 1440, 8
KEYFRAMES = ["2.5,3.4,3.4,4,AB,0.5,400", "3.0,3.09,3.6,3.66,AB,0.5,400"]
MOVIE = ["--movie"] + [word for key in KEYFRAMES for word in ("--job", key)] + [
    "--frames", str(FRAMES), "--size", f"{WIDTH}x{HEIGHT}"]


def fresh_dir():
    shutil.rmtree(movie_dir, ignore_errors=True)
    os.makedirs(movie_dir)


def run(arguments, timed=False):
    command = (["/usr/bin/time", "-f", "%M"] if timed else []) + [export] + arguments
    start = time.perf_counter()
    result = subprocess.run(command, cwd=movie_dir, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, check=True)
    wall = time.perf_counter() - start
    peak_kib = int(result.stderr.decode().split()[-1]) if timed else 0
    return wall, peak_kib


def png_texts(path):
    """The tEXt chunks of a PNG, chunk by chunk (the export writes its texts uncompressed)."""
    data = open(path, "rb").read()
    texts, at = {}, 8
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        if kind == b"tEXt":
            key, value = data[at + 8:at + 8 + length].split(b"\0", 1)
            texts[key.decode()] = value.decode("latin-1")
        at += 12 + length
    return texts


def job_of(texts):
    bounds = [texts[k] for k in ("amin", "amax", "bmin", "bmax")]
    return ",".join(bounds + [texts["sequenz"], texts["growth rate"], texts["iterations"]])


print(f"== movies: {FRAMES} frames at {WIDTH} x {HEIGHT}")
memory = {}
for output in ("f%02d.png", "zoom.mp4", "zoom.webm"):
    fresh_dir()
    _, memory[output] = run(MOVIE + ["-o", output], timed=True)
for output, kib in memory.items():
    target = "target < 64 MiB" if output.endswith(".png") else "the encoder's own buffers included"
    print(f"peak memory, {output}: {kib / 1024:.1f} MiB ({target})")

fresh_dir()
run(MOVIE + ["-o", "f%02d.png"])
frames = [job_of(png_texts(os.path.join(movie_dir, f"f{k:02d}.png"))) for k in range(FRAMES)]
movie_walls, single_walls = [], []
for _ in range(runs):
    for k in range(FRAMES):
        os.remove(os.path.join(movie_dir, f"f{k:02d}.png"))
    movie_walls.append(run(MOVIE + ["-o", "f%02d.png"])[0])
    total = 0.0
    for k, job in enumerate(frames):
        total += run(["--job", job, "--size", f"{WIDTH}x{HEIGHT}", "-o", f"one{k:02d}.png"])[0]
    single_walls.append(total)
same = all(open(os.path.join(movie_dir, f"f{k:02d}.png"), "rb").read().split(b"IDAT")[1:] ==
           open(os.path.join(movie_dir, f"one{k:02d}.png"), "rb").read().split(b"IDAT")[1:]
           for k in range(FRAMES))
ratio = statistics.median(movie_walls) / statistics.median(single_walls)
print(f"movie {statistics.median(movie_walls):.2f} s, single exports of its frames "
      f"{statistics.median(single_walls):.2f} s (medians of {runs}): time per pixel "
      f"{ratio:.2f} x the single exports' (target <= 1.2 x); pictures the same: {same}")
