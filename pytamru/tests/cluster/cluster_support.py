"""Helpers of the cluster tests: waiting for an event, synthetic
catchments, the command line."""

import os
import re
import signal
import subprocess
import sys
import threading
import time

import tamru

TIMEOUT = 60

# Calibrations long enough (a few tenths of a second each) that a run is
# still going when a test interrupts it.
STEPS = 600
SEEDS = 2
SETTINGS = dict(method="dds", budget=6000, seeds=SEEDS)


def wait_for(condition, what, timeout=TIMEOUT):
    """Polls condition() until it is true; fails the test after timeout."""
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, "timed out waiting for " + what
        time.sleep(0.01)


def write_catchment(folder, make_forcing, seed, steps=STEPS):
    """A catchment folder with a data.txt of `steps` hours."""
    folder.mkdir(parents=True)
    with open(folder / "data.txt", "w") as out:
        make_forcing(out, steps, seed, 152)


def run_command(*arguments, **options):
    """python3 -m tamru with arguments, as a user runs it."""
    return subprocess.run(
        [sys.executable, "-m", "tamru", *map(str, arguments)],
        capture_output=True, text=True, timeout=TIMEOUT * 2, **options)


def start_command(*arguments, **options):
    """python3 -m tamru with arguments, left running."""
    return subprocess.Popen(
        [sys.executable, "-m", "tamru", *map(str, arguments)],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **options)


def kill_a_busy_worker(client):
    """Kills, by its process id, a worker process that has a task to run."""
    busy = [address for address, keys in client.processing().items()
            if keys]
    assert busy, "the run ended before a worker could be killed"
    pid = client.run(os.getpid, workers=busy[:1])[busy[0]]
    os.kill(pid, signal.SIGKILL)


def run_in_background(function, **arguments):
    """Starts function(**arguments) in a thread; joining the thread
    returned gives its result in thread.result."""
    def run():
        thread.result = function(**arguments)
    thread = threading.Thread(target=run)
    thread.start()
    return thread


def task_files(output):
    """The finished tasks in a results folder (not the temporary file of
    one being written)."""
    tasks = output / "tasks"
    return sorted(name for name in os.listdir(tasks)
                  if os.path.splitext(name)[1] in (".json", ".npz")
                  ) if tasks.exists() else []


def assert_cf_conventions(dataset, dimensions):
    """CF conventions of a results file: a long name on every variable,
    units on every number (those of parameter values in the variable
    parameter_units, since they differ from one parameter to the next)."""
    assert dataset.attrs["Conventions"].startswith("CF-")
    assert dataset.attrs["source"] == "tamru " + tamru.__version__
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ: \S.*",
                        dataset.attrs["history"])
    assert set(dataset.dims) == set(dimensions)
    for name, variable in dataset.variables.items():
        assert variable.attrs.get("long_name"), name
        if variable.dtype.kind not in "fiu" or name in dataset.dims:
            continue
        if "flag_values" in variable.attrs:
            # A CF flag: its values are named by flag_meanings.
            assert variable.attrs["flag_meanings"], name
            continue
        if "parameter" in variable.dims:
            assert variable.attrs["ancillary_variables"] == \
                "parameter_units", name
        else:
            assert variable.attrs.get("units"), name
    assert list(dataset["parameter_units"].values[:3]) == ["1", "1", "mm"]
