#!/usr/bin/python3
"""Evaluations a second of this build beside another (an earlier commit's),
run one after the other on the same inputs, and whether both give the same
bytes.

1. Calibration: `tamru-fit calibrate -m sceua --seed 1 -o nse --budget 3000`
   on a two-year synthetic catchment (the example generator's weather, the
   observations the model's own discharge for examples/var.txt), on one
   thread and on two. The best parameters and the trace of both builds must
   be equal byte for byte. Goals: this build at least 3 times the other's
   evaluations a second on one thread; two threads at least 1.9 times one.
   Then every other method on one thread: the same bytes again, except that
   CMA-ES, which now restarts where it used to stop, need only repeat the
   other build's trace as the start of its own.
2. Parameter ensemble: 100,000 random parameter sets within the default
   bounds over 1,000 steps, through the Python package: this build's
   simulate of the whole table against the other's simulate of each set in
   turn (what its ensembles did). The discharges must be equal bit for bit.
   Goal: at least 3 times the sets a second.

Times are wall times and, beside them, the CPU time of the process: on a
machine shared with other work the CPU time is the steadier figure, and the
ratios are taken from it. The SCE-UA calibrations and the ensembles run
REPEATS times each (3 unless given), the two builds taking turns, and each
figure is the best of its runs: what another process took from a run does
not count against either build.

Usage: side_by_side.py BUILD_DIR BASELINE_BUILD_DIR [REPEATS]
Exit status 1 when a goal is missed or the bytes differ.
"""

import filecmp
import os
import pathlib
import re
import resource
import subprocess
import sys
import time

BUDGET = 3000
ENSEMBLE_SETS = 100_000
ENSEMBLE_STEPS = 1_000
SPEED_GOAL = 3.0
THREAD_GOAL = 1.9

root = pathlib.Path(__file__).resolve().parent.parent


def timed_run(command, **kwargs):
    """Runs command; its wall and CPU seconds and its standard output."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, check=True, capture_output=True, text=True,
                          **kwargs)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, done.stdout


def synthetic_catchment(build, folder):
    """data.txt: two years of the generator's weather with the model's own
    discharge for examples/var.txt as the observations; var.txt beside."""
    folder.mkdir(parents=True, exist_ok=True)
    forcing = folder / "forcing.txt"
    if not forcing.exists():
        subprocess.run([sys.executable, root / "examples/make_forcing.py",
                        "--steps", "17520", forcing], check=True)
    script = (
        "import sys, tamru\n"
        "f = tamru.read_forcing(sys.argv[1])\n"
        "par = tamru.Parameters.read(sys.argv[2])\n"
        "q = tamru.simulate(par, f.precipitation, f.evaporation)\n"
        "with open(sys.argv[3], 'w') as out:\n"
        "    out.write(f'{len(q)}\\n')\n"
        "    for p, e, o in zip(f.precipitation, f.evaporation, q):\n"
        "        out.write(f'{p!r} {e!r} {o!r}\\n')\n")
    subprocess.run([sys.executable, "-c", script, forcing,
                    root / "examples/var.txt", folder / "data.txt"],
                   check=True, env=python_env(build))
    (folder / "var.txt").write_bytes((root / "examples/var.txt").read_bytes())


def python_env(build):
    return {**os.environ, "PYTHONPATH": str(pathlib.Path(build) / "pytamru")}


def best_of(runs):
    """The runs' results with the least wall and the least CPU time each
    (the first two entries) of them all."""
    best = list(runs[0])
    best[0] = min(run[0] for run in runs)
    best[1] = min(run[1] for run in runs)
    return tuple(best)


def taking_turns(repeats, builds, measure):
    """measure(name, path) for each build in turn, repeats rounds; the best
    of each build's runs, by name."""
    runs = {name: [] for name, _ in builds}
    for _ in range(repeats):
        for name, path in builds:
            runs[name].append(measure(name, path))
    return {name: best_of(results) for name, results in runs.items()}


def calibrate(build, folder, name, threads, method="sceua"):
    """Wall and CPU seconds of one calibration; evaluations it made; the
    parameter and trace files it wrote."""
    output = folder / f"var-{name}-{method}-{threads}.txt"
    trace = folder / f"trace-{name}-{method}-{threads}.csv"
    wall, cpu, stdout = timed_run(
        [pathlib.Path(build) / "fit/tamru-fit", "calibrate", "-C", folder,
         "-m", method, "--seed", "1", "-o", "nse", "--budget", str(BUDGET),
         "--threads", str(threads), "-q", "--output", output, "--trace",
         trace])
    evaluations = int(re.search(r"(\d+) evaluations", stdout).group(1))
    return wall, cpu, evaluations, output, trace


ENSEMBLE_SCRIPT = """
import hashlib, sys, time
import numpy as np
import tamru
from tamru.calibrate import default_bounds
f = tamru.read_forcing(sys.argv[1])
p = np.asarray(f.precipitation[:{steps}])
e = np.asarray(f.evaporation[:{steps}])
ranges = np.array(list(default_bounds().values()))
rng = np.random.default_rng(1)
sets = ranges[:, 0] + rng.random(({sets}, 14)) * (ranges[:, 1] - ranges[:, 0])
whole = sys.argv[2] == "table"
start_cpu, start = time.process_time(), time.perf_counter()
if whole:
    q = tamru.simulate(sets, p, e)
else:
    q = np.array([tamru.simulate(row, p, e) for row in sets])
wall, cpu = time.perf_counter() - start, time.process_time() - start_cpu
print(wall, cpu, hashlib.sha256(q.tobytes()).hexdigest())
"""


def ensemble(build, forcing, how):
    script = ENSEMBLE_SCRIPT.format(steps=ENSEMBLE_STEPS, sets=ENSEMBLE_SETS)
    done = subprocess.run([sys.executable, "-c", script, forcing, how],
                          check=True, capture_output=True, text=True,
                          env=python_env(build))
    wall, cpu, digest = done.stdout.split()
    return float(wall), float(cpu), digest


def methods(build):
    """The search methods this build knows, from its own table."""
    done = subprocess.run(
        [sys.executable, "-c", "import tamru; print(*tamru.METHODS)"],
        check=True, capture_output=True, text=True, env=python_env(build))
    return done.stdout.split()


def same_bytes(baseline_run, this_run, method):
    """Whether both builds wrote the same parameters and trace; for CMA-ES,
    whether the other build's trace starts this build's (its restarts go on
    where the other stopped)."""
    baseline_trace = pathlib.Path(baseline_run[4]).read_bytes()
    this_trace = pathlib.Path(this_run[4]).read_bytes()
    if method == "cmaes":
        return this_trace.startswith(baseline_trace)
    return (this_trace == baseline_trace and
            filecmp.cmp(baseline_run[3], this_run[3], shallow=False))


def report(label, rate_new, rate_old, unit):
    print(f"  {label}: {rate_new:9.1f} {unit} (this build), "
          f"{rate_old:9.1f} (baseline), ratio {rate_new / rate_old:.2f}")
    return rate_new / rate_old


def main():
    build, baseline = sys.argv[1], sys.argv[2]
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    builds = (("baseline", baseline), ("this", build))
    folder = pathlib.Path(build) / "bench/side-by-side"
    synthetic_catchment(build, folder)
    ok = True
    print(f"calibration: sceua, nse, seed 1, budget {BUDGET}, "
          f"{folder / 'data.txt'} (17,520 steps, synthetic), "
          f"best of {repeats} runs each")
    rates, walls = {}, {}
    for threads in (1, 2):
        runs = taking_turns(
            repeats, builds,
            lambda name, path: calibrate(path, folder, name, threads))
        for name, (wall, cpu, evaluations, _, _) in runs.items():
            rates[name, threads] = evaluations / cpu
            walls[name, threads] = wall
            print(f"  {threads} thread(s), {name:8}: {evaluations} evaluations"
                  f", {wall:6.2f} s wall, {cpu:6.2f} s CPU, "
                  f"{evaluations / wall:7.1f} a wall second, "
                  f"{evaluations / cpu:7.1f} a CPU second")
        same = same_bytes(runs["baseline"], runs["this"], "sceua")
        print(f"  {threads} thread(s): best parameters and trace "
              f"{'identical byte for byte' if same else 'DIFFER'}")
        ok = ok and same
    ratio = report("one thread, evaluations a CPU second",
                   rates["this", 1], rates["baseline", 1], "/s")
    print(f"  goal >= {SPEED_GOAL}x: {'met' if ratio >= SPEED_GOAL else 'MISSED'}")
    ok = ok and ratio >= SPEED_GOAL
    for name in ("this", "baseline"):
        speedup = walls[name, 1] / walls[name, 2]
        print(f"  two threads over one ({name}, wall time): {speedup:.2f}x"
              + (f", goal >= {THREAD_GOAL}x: "
                 f"{'met' if speedup >= THREAD_GOAL else 'MISSED'}"
                 if name == "this" else ""))
    ok = ok and walls["this", 1] / walls["this", 2] >= THREAD_GOAL
    for method in methods(build):
        if method == "sceua":
            continue
        runs = {name: calibrate(path, folder, name, 1, method)
                for name, path in (("baseline", baseline), ("this", build))}
        same = same_bytes(runs["baseline"], runs["this"], method)
        print(f"  {method}, one thread: {runs['this'][2]} evaluations "
              f"(baseline {runs['baseline'][2]}), "
              f"{runs['baseline'][1] / runs['this'][1]:.2f}x the CPU speed; "
              + ("identical byte for byte" if same else "DIFFER"))
        ok = ok and same

    forcing = folder / "forcing.txt"
    print(f"\nensemble: {ENSEMBLE_SETS} random sets within the default "
          f"bounds, {ENSEMBLE_STEPS} steps, Python, one thread, best of "
          f"{repeats} runs each")
    hows = {"this": "table", "baseline": "rows"}
    runs = taking_turns(repeats, builds,
                        lambda name, path: ensemble(path, forcing, hows[name]))
    new, old = runs["this"], runs["baseline"]
    for name, (wall, cpu, _) in (("this build (table)", new),
                                 ("baseline (set by set)", old)):
        print(f"  {name:22}: {wall:6.2f} s wall, {cpu:6.2f} s CPU, "
              f"{ENSEMBLE_SETS / cpu:9.0f} sets a CPU second")
    ratio = old[1] / new[1]
    print(f"  ratio {ratio:.2f}, goal >= {SPEED_GOAL}x: "
          f"{'met' if ratio >= SPEED_GOAL else 'MISSED'}; discharges "
          f"{'identical bit for bit' if new[2] == old[2] else 'DIFFER'}")
    ok = ok and ratio >= SPEED_GOAL and new[2] == old[2]
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
