#!/usr/bin/python3
"""Throughput of tamru's cluster runs on this machine, and what it makes of
a large run.

A regional calibration of synthetic catchments and a parameter ensemble
are each run as their tasks one after the other in this process (one
core), and on a local cluster of two single-threaded worker processes; the
goal is 90 % of twice the single-process throughput. For reference, the
same tasks shared by two plain processes show what the cores give at the
moment, other work on the machine lowering both alike. The
engine's own cost per task is the time a worker spends between the end of
one task and the start of the next (its tasks record when they ran); the
goal is at most 1 % of a task's run time at the default batch size. The
measured costs per model step then give the time of a large run.

    PYTHONPATH=build/pytamru python3 bench/cluster_bench.py

Exit status 1 when a goal is missed.
"""

import argparse
import concurrent.futures
import glob
import importlib.util
import json
import math
import multiprocessing
import os
import statistics
import sys
import tempfile
import time

import numpy as np

import tamru
from tamru.cluster import latin_hypercube, parameter_ensemble, regional
from tamru.cluster.ensemble import (SharedForcing, default_batch_size,
                                    run_parameter_batch)
from tamru.cluster.regional_calibration import (RegionalSettings,
                                                calibrate_catchment,
                                                catchment_folders,
                                                load_catchment)
from tamru.cluster.runner import connect

WORKERS = 2
SPEEDUP_GOAL = 0.9 * WORKERS
OVERHEAD_GOAL = 0.01

# The large run of the estimate.
CATCHMENTS = 1000
EVALUATIONS = 5000
TEN_YEARS = 87600
CORES = 128
SETS = 10 ** 6
BEHAVIOURAL_SHARE = 0.1
FORCING_BYTES = TEN_YEARS * 3 * 8

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_forcing_module():
    spec = importlib.util.spec_from_file_location(
        "make_forcing", os.path.join(ROOT, "examples", "make_forcing.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write_catchments(folder, count, steps):
    write_forcing = make_forcing_module().write_forcing
    for k in range(count):
        os.makedirs(os.path.join(folder, "c%03d" % k))
        with open(os.path.join(folder, "c%03d" % k, "data.txt"), "w") as out:
            write_forcing(out, steps, 500 + k, 152)


def seconds(work):
    started = time.perf_counter()
    result = work()
    return time.perf_counter() - started, result


def engine_gaps(timings):
    """Per worker process, the time between the end of a task and the
    start of its next one."""
    gaps = []
    by_process = {}
    for timing in timings:
        by_process.setdefault(int(timing["process"]), []).append(
            (float(timing["started"]), float(timing["finished"])))
    for runs in by_process.values():
        runs.sort()
        gaps += [later[0] - earlier[1] for earlier, later in zip(runs,
                                                                  runs[1:])]
    return gaps


def report(name, serial, cluster, plain, timings):
    """Prints the figures of one workload; whether it meets the goals,
    and the engine's cost between tasks."""
    durations = [float(t["finished"]) - float(t["started"]) for t in timings]
    task = statistics.mean(durations)
    gaps = engine_gaps(timings)
    gap = statistics.mean(gaps) if gaps else float("nan")
    whole = (WORKERS * cluster - sum(durations)) / len(durations)
    speedup = serial / cluster
    speed_met = speedup >= SPEEDUP_GOAL
    overhead_met = gap <= OVERHEAD_GOAL * task
    print("%s: %d tasks of %.3f s on average" % (name, len(durations), task))
    print("  one process       %8.2f s" % serial)
    print("  %d workers         %8.2f s   %.2fx (goal >= %.1fx): %s"
          % (WORKERS, cluster, speedup, SPEEDUP_GOAL,
             "met" if speed_met else "MISSED"))
    print("  for reference, %d plain processes sharing the tasks, no "
          "engine: %.2f s, %.2fx (what the cores give at the moment)"
          % (WORKERS, plain, serial / plain))
    print("  engine cost between tasks %.2f ms a task = %.3f %% of its run "
          "time (goal <= %g %%): %s"
          % (gap * 1e3, 100 * gap / task, 100 * OVERHEAD_GOAL,
             "met" if overhead_met else "MISSED"))
    print("  whole run beyond the tasks' own time (start-up, tail, "
          "results, files): %.1f ms a task" % (whole * 1e3))
    return speed_met and overhead_met, gap


def import_task_modules():
    """Imports what the tasks need, so that no process does so while the
    clock runs."""
    for module in ("tamru.cluster.regional_calibration",
                   "tamru.cluster.ensemble"):
        importlib.import_module(module)


def run_all(tasks):
    """Runs (function, arguments) pairs one after the other."""
    return [function(*arguments) for function, arguments in tasks]


def in_plain_processes(pool, tasks):
    """The tasks shared out among the pool's processes, one share each."""
    shares = [tasks[k::WORKERS] for k in range(WORKERS)]
    return [result for share in pool.map(run_all, shares)
            for result in share]


def fastest(repeats, **ways):
    """Each way of doing the work, run(k), `repeats` times in turn:
    {name: (seconds, result)} of its fastest run. The cores are shared
    with whatever else runs on the machine; taking turns gives each way
    the same chances of a quiet moment, and the fastest run is the one
    least disturbed."""
    best = {}
    for k in range(repeats):
        for name, run in ways.items():
            timed = seconds(lambda: run(k))
            if name not in best or timed[0] < best[name][0]:
                best[name] = timed
    return best


def regional_workload(client, pool, folder, scratch, budget, repeats):
    settings = RegionalSettings(method="dds", budget=budget)
    tasks = [(calibrate_catchment, (load_catchment(path, settings), 1,
                                    settings))
             for path in catchment_folders(folder)]

    def on_cluster(k):
        output = os.path.join(scratch, "regional-%d" % k)
        regional(folder, output=output, method="dds", budget=budget,
                 client=client, progress=False)
        return output
    best = fastest(repeats, serial=lambda k: run_all(tasks),
                   plain=lambda k: in_plain_processes(pool, tasks),
                   cluster=on_cluster)
    timings = []
    for path in glob.glob(os.path.join(best["cluster"][1], "tasks",
                                       "*.json")):
        with open(path) as text:
            timings.append(json.load(text))
    # Model steps a calibration runs: every evaluation from the first step
    # to the end of the calibration period.
    steps = sum(r["evaluations"] * r["periods"]["calibration"][1]
                for r in best["serial"][1])
    return (best["serial"][0], best["cluster"][0], best["plain"][0], timings,
            best["serial"][0] / steps)


def ensemble_workload(client, pool, forcing, scratch, sets, threshold,
                      repeats):
    batch = default_batch_size(len(forcing.observed))
    shared = SharedForcing(*forcing, None,
                           tamru.choose_period(len(forcing.observed)))
    tasks = [(run_parameter_batch, (shared, sets[start:start + batch], "kge",
                                    threshold))
             for start in range(0, len(sets), batch)]

    def on_cluster(k):
        output = os.path.join(scratch, "ensemble-%d" % k)
        run = parameter_ensemble(sets, *forcing, threshold=threshold,
                                 output=output, client=client,
                                 progress=False)
        return output, run.dataset.sizes["behavioural"]
    best = fastest(repeats, serial=lambda k: run_all(tasks),
                   plain=lambda k: in_plain_processes(pool, tasks),
                   cluster=on_cluster)
    output, behavioural = best["cluster"][1]
    timings = [dict(np.load(path)) for path in
               glob.glob(os.path.join(output, "tasks", "*.npz"))]
    print("parameter ensemble: %d sets of %d steps, %d a task (default), "
          "%d behavioural" % (len(sets), len(forcing.observed), batch,
                              behavioural))
    return (best["serial"][0], best["cluster"][0], best["plain"][0], timings,
            best["serial"][0] / (len(sets) * len(forcing.observed)))


def estimate(calibration_step, ensemble_step, regional_gap, ensemble_gap):
    """The large run from the measured costs."""
    first, last = tamru.choose_period(TEN_YEARS)
    calibration_last = first - 1 + (last - first + 1) // 2
    task = EVALUATIONS * calibration_last * calibration_step
    rounds = math.ceil(CATCHMENTS / CORES)
    print("scale-out estimate, %d cores:" % CORES)
    print("  %d catchments x %d evaluations of 10 years hourly: %.1f s a "
          "calibration (%.0f ns a model step), %d rounds of %d tasks: "
          "%.1f min; engine %.1f ms a task; %.1f GB of forcing sent once"
          % (CATCHMENTS, EVALUATIONS, task, calibration_step * 1e9, rounds,
             CORES, rounds * (task + regional_gap) / 60, regional_gap * 1e3,
             CATCHMENTS * FORCING_BYTES / 1e9))
    batch = default_batch_size(TEN_YEARS)
    tasks = math.ceil(SETS / batch)
    per_set = TEN_YEARS * ensemble_step
    print("  %d sets of 10 years hourly: %.1f ms a set (%.0f ns a step), "
          "%d tasks of %d sets (%.1f s each): %.1f min; %.0f tasks/s for "
          "the scheduler; %.0f MB of forcing to the workers once; "
          "behavioural discharges at %.0f %% of the sets: %.0f GB"
          % (SETS, per_set * 1e3, ensemble_step * 1e9, tasks, batch,
             batch * per_set,
             math.ceil(tasks / CORES) * (batch * per_set + ensemble_gap)
             / 60, CORES / (batch * per_set), CORES * FORCING_BYTES / 1e6,
             100 * BEHAVIOURAL_SHARE,
             SETS * BEHAVIOURAL_SHARE * TEN_YEARS * 8 / 1e9))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--catchments", type=int, default=20)
    parser.add_argument("--steps", type=int, default=2000,
                        help="hours of every synthetic catchment")
    parser.add_argument("--budget", type=int, default=6000)
    parser.add_argument("--sets", type=int, default=100000)
    parser.add_argument("--ensemble-steps", type=int, default=1000)
    parser.add_argument("--threshold", type=float, default=0.7)
    parser.add_argument("--repeats", type=int, default=4,
                        help="runs of each measurement, the fastest kept")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        folder = os.path.join(scratch, "catchments")
        write_catchments(folder, options.catchments, options.steps)
        forcing = tamru.read_forcing(os.path.join(folder, "c000",
                                                  "data.txt"))
        forcing = tamru.Forcing(*(series[:options.ensemble_steps]
                                  for series in forcing))
        sets = latin_hypercube(options.sets, seed=1)
        print("load average at the start: %.2f %.2f %.2f" % os.getloadavg())
        spawn = multiprocessing.get_context("spawn")
        with concurrent.futures.ProcessPoolExecutor(
                WORKERS, spawn, initializer=import_task_modules) as pool, \
                connect(workers=WORKERS) as client:
            client.run(import_task_modules)
            print("regional calibration: %d catchments of %d steps, dds, "
                  "%d evaluations" % (options.catchments, options.steps,
                                      options.budget))
            serial, cluster, plain, timings, calibration_step = \
                regional_workload(client, pool, folder, scratch,
                                  options.budget, options.repeats)
            regional_met, regional_gap = report("regional", serial, cluster,
                                                plain, timings)
            serial, cluster, plain, timings, ensemble_step = \
                ensemble_workload(client, pool, forcing, scratch, sets,
                                  options.threshold, options.repeats)
            ensemble_met, ensemble_gap = report("ensemble", serial, cluster,
                                                plain, timings)
    estimate(calibration_step, ensemble_step, regional_gap, ensemble_gap)
    met = regional_met and ensemble_met
    print("goals %s" % ("met" if met else "MISSED"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
