"""The program as it was before cycle replay, built from git beside the benchmark build, so that
both can run side by side on the same machine in the same minutes.

The sources of that commit are taken with `git archive` into BEFORE_DIR/source and built there in
Release with the compiler and the flags of the benchmark build; the build is kept and used again
as long as the commit, the compiler and the flags are the same.
"""
import os
import shutil
import subprocess

# The program before cycle replay.
BEFORE_COMMIT = "cd7595a42afcf8b04361144e99de9c0b6cb6d157"


def _cache_entry(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for entry in cache:
            if entry.startswith(name + ":"):
                return entry.split("=", 1)[1].rstrip("\n")
    raise RuntimeError(f"no {name} in {build}/CMakeCache.txt")


def _git(top, *arguments, **options):
    return subprocess.run(["git", "-C", top, *arguments], **options)


def why_not_buildable(top, commit=BEFORE_COMMIT):
    """None when the commit can be taken from the sources' git history, else the reason."""
    inside = _git(top, "rev-parse", "--is-inside-work-tree", capture_output=True, text=True)
    if inside.returncode != 0 or inside.stdout.strip() != "true":
        return f"{top} is not a git checkout"
    found = _git(top, "cat-file", "-e", commit + "^{commit}", capture_output=True)
    if found.returncode != 0:
        return f"commit {commit[:12]} is not in the history of {top} (a shallow clone?)"
    return None


def build_before(top, benchmark_build, before_dir, jobs, commit=BEFORE_COMMIT):
    """Path of the program at commit (by default the one before cycle replay), built or taken
    from the cache."""
    compiler = _cache_entry(benchmark_build, "CMAKE_CXX_COMPILER")
    flags = _cache_entry(benchmark_build, "CMAKE_CXX_FLAGS")
    version = subprocess.run([compiler, "--version"], capture_output=True, text=True,
                             check=True).stdout.splitlines()[0]
    stamp_text = f"{commit}\n{compiler}\n{version}\n{flags}\n"
    stamp = os.path.join(before_dir, "stamp")
    program = os.path.join(before_dir, "build", "lyapunov")
    if os.path.exists(program) and os.path.exists(stamp) and open(stamp).read() == stamp_text:
        return program

    print(f"building it from git into {before_dir} (kept for the next runs)", flush=True)
    shutil.rmtree(before_dir, ignore_errors=True)
    source = os.path.join(before_dir, "source")
    os.makedirs(source)
    archive = subprocess.Popen(["git", "-C", top, "archive", "--format=tar", commit],
                               stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", source], stdin=archive.stdout, check=True)
    archive.stdout.close()
    if archive.wait() != 0:
        raise RuntimeError(f"git archive {commit} failed")
    build = os.path.join(before_dir, "build")
    subprocess.run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DLYAPUNOV_TESTS=OFF", f"-DCMAKE_CXX_COMPILER={compiler}",
                    f"-DCMAKE_CXX_FLAGS={flags}"],
                   stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "--build", build, f"-j{jobs}", "--target", "lyapunov"],
                   stdout=subprocess.DEVNULL, check=True)
    # Written last, so that a build cut short is done again.
    with open(stamp, "w") as f:
        f.write(stamp_text)
    return program
