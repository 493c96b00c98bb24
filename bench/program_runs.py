"""Whole runs of the program on a new job: the dialogue answered through standard input, no
display, both files written into a directory of the run's own."""
import os
import subprocess
import time
from dataclasses import dataclass


@dataclass(frozen=True)
class Job:
    name: str
    amin: str
    amax: str
    bmin: str
    bmax: str
    sequence: str
    iterations: int

    def dialogue(self):
        """The answers to the seven prompts and the confirmation; no byte after it, which would
        be a key that stops the scan."""
        return "\n".join((self.amin, self.amax, self.bmin, self.bmax, self.sequence, "0.5",
                          str(self.iterations), "y")).encode()

    def describe(self):
        return (f"{self.amin}..{self.amax} x {self.bmin}..{self.bmax}, {self.sequence}, "
                f"{self.iterations} iterations")

    def files(self, directory):
        return [os.path.join(directory, self.name + suffix) for suffix in (".dta", ".pcx")]


def program_environment(**settings):
    return dict(os.environ, LYAPUNOV_DISPLAY="none", **settings)


def remove_job_files(job, directory):
    for path in job.files(directory):
        if os.path.exists(path): os.remove(path)


def run_new_job(program, job, directory, timed=None):
    """Wall time in seconds from start to exit and the run's standard error; the job's files are
    removed first, so that every run is a new job."""
    remove_job_files(job, directory)
    command = (timed or []) + [program, job.name]
    start = time.perf_counter()
    result = subprocess.run(command, input=job.dialogue(), cwd=directory,
                            env=program_environment(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, check=True)
    wall = time.perf_counter() - start
    for path in job.files(directory):
        assert os.path.getsize(path) > 0, f"{path} not written"
    return wall, result.stderr.decode()


def peak_rss_kib(program, job, directory):
    _, report = run_new_job(program, job, directory, timed=["/usr/bin/time", "-v"])
    return int(next(l for l in report.splitlines() if "Maximum resident set size" in l).split()[-1])


def job_file_contents(job, directory):
    contents = []
    for path in job.files(directory):
        with open(path, "rb") as f:
            contents.append(f.read())
    return contents
