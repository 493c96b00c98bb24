"""How long a key takes to end a long scan: one byte written to the program's standard input
during the scan, timed to the process's exit, and split at the first change the save makes in
the job's directory.

The split comes from inotify on the directory: the save starts by creating the staging file of
the parameter file, and nothing else touches the directory between the key and the save (the
periodic saves are switched off for these runs). "key to save" is then the stop itself, "save"
the save with the process's exit behind it (the exit comes about a millisecond after the last
rename, the directory's sync included; counted as save). A watch on a directory costs the
program nothing, where tracing its system calls (strace -T) would slow every one of them; and
the save is timed in the run that stops, with its own picture and its own rows coded ahead,
instead of being taken from another program such as autosave_bench.
"""
import ctypes
import os
import select
import subprocess
import time
from dataclasses import dataclass

from program_runs import program_environment, remove_job_files

_IN_MODIFY, _IN_MOVED_TO, _IN_CREATE = 0x2, 0x80, 0x100
# No bell within this time of the confirmation: the scan is taken to run anyway.
_BELL_WAIT_S = 1.5


@dataclass(frozen=True)
class Stop:
    key_to_exit_ms: float
    key_to_save_ms: float
    save_ms: float
    position: str  # where the scan stopped, "row r, column c"


class _DirectoryWatch:
    """The first change in a directory after `forget_so_far`, by inotify."""

    def __init__(self, directory):
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if self._libc.inotify_add_watch(self._fd, directory.encode(),
                                        _IN_CREATE | _IN_MODIFY | _IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {directory}")

    def forget_so_far(self):
        try:
            while os.read(self._fd, 65536): pass
        except BlockingIOError:
            pass

    def wait_for_change(self, timeout_s):
        """The time of the next change, or None if there was none within the timeout."""
        ready, _, _ = select.select([self._fd], [], [], timeout_s)
        return time.perf_counter() if ready else None

    def close(self):
        os.close(self._fd)


def _wait_for_scan(process, deadline):
    """Reads what the program prints until the bell that marks the start of its scan."""
    seen = b""
    while b"\a" not in seen:
        wait_s = max(0.0, deadline - time.perf_counter())
        ready, _, _ = select.select([process.stdout], [], [], wait_s)
        if not ready: return  # no bell: the fixed wait is over
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk: raise RuntimeError("the program closed its output before the scan")
        seen += chunk


def _stopped_position(job, directory):
    with open(os.path.join(directory, job.name + ".dta"), "rb") as f:
        lines = f.read().split(b"\r\n")
    return f"row {int(lines[5])}, column {int(lines[4])}"


def stop_once(program, job, directory, delay_s):
    """Starts the job, writes a key `delay_s` after its scan began, and times the stop."""
    remove_job_files(job, directory)
    watch = _DirectoryWatch(directory)
    process = subprocess.Popen([program, job.name], cwd=directory, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=program_environment(LYAPUNOV_AUTOSAVE="0"))
    try:
        process.stdin.write(job.dialogue())
        process.stdin.flush()
        _wait_for_scan(process, time.perf_counter() + _BELL_WAIT_S)
        time.sleep(delay_s)
        if process.poll() is not None:
            raise RuntimeError(f"{job.name} ended before the key, exit code {process.returncode}")
        watch.forget_so_far()
        key = time.perf_counter()
        process.stdin.write(b"x")
        process.stdin.flush()
        save = watch.wait_for_change(timeout_s=60)
        process.wait(timeout=60)
        end = time.perf_counter()
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        watch.close()
    if process.returncode != 0 or save is None:
        raise RuntimeError(f"{job.name} stopped with exit code {process.returncode}"
                           f"{'' if save else ', nothing saved'}")
    process.stdout.close()
    process.stdin.close()
    return Stop((end - key) * 1e3, (save - key) * 1e3, (end - save) * 1e3,
                _stopped_position(job, directory))
