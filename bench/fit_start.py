#!/usr/bin/python3
"""Start-up of tamru-fit: `tamru-fit score` on the example catchment
(examples/data.txt and var.txt, 1,008 steps), and `tamru-fit --help`,
which does nothing but start. Goal: the score in at most 50 ms.

Each command runs RUNS times, taking turns with the baseline build's when
one is given (an earlier commit's); the figures are the median and the
fastest wall time and the median CPU time (user and system) of a run. On a
machine shared with other work the wall time waits for a core, the CPU
time does not, and on an idle machine the wall time is the CPU time and
little more: the goal is judged on the median CPU time.

Usage: fit_start.py BUILD_DIR [BASELINE_BUILD_DIR]. Exit status 1 when the
goal is missed.
"""

import os
import pathlib
import resource
import statistics
import subprocess
import sys
import time

RUNS = 40
GOAL = 0.050

root = pathlib.Path(__file__).resolve().parent.parent


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                   cwd=root / "examples")
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def measure(builds, arguments):
    runs = {name: [] for name in builds}
    for _ in range(RUNS):
        for name, build in builds.items():
            program = pathlib.Path(build).resolve() / "fit/tamru-fit"
            runs[name].append(timed([program, *arguments]))
    return {name: (statistics.median(w for w, _ in values),
                   min(w for w, _ in values),
                   statistics.median(c for _, c in values))
            for name, values in runs.items()}


def main():
    builds = {"this": sys.argv[1] if len(sys.argv) > 1 else root / "build"}
    if len(sys.argv) > 2:
        builds["baseline"] = sys.argv[2]
    ok = True
    for arguments in (["score"], ["--help"]):
        figures = measure(builds, arguments)
        for name, (median, fastest, cpu) in figures.items():
            line = (f"tamru-fit {' '.join(arguments)} ({name}): wall "
                    f"{median * 1e3:.1f} ms median, {fastest * 1e3:.1f} ms "
                    f"fastest; CPU {cpu * 1e3:.1f} ms median")
            if name == "this" and arguments == ["score"]:
                met = cpu <= GOAL
                ok = ok and met
                line += (f" (goal <= {GOAL * 1e3:.0f} ms: "
                         f"{'goal met' if met else 'goal MISSED'})")
            if name == "baseline":
                this = figures["this"]
                line += (f"; this build {this[0] / median:.2f}x its wall "
                         f"time, {this[2] / cpu:.2f}x its CPU time")
            print(line)
    print(f"tamru-fit start: {RUNS} runs each, load {os.getloadavg()[0]:.2f}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
