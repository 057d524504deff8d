"""A real Dask cluster for the tests: a scheduler and two single-threaded
worker processes on the loopback address, started with Dask's own
commands for the session and stopped at its end; and small synthetic
catchments."""

import importlib.util
import json
import os
import shutil
import signal
import subprocess

import pytest

import tamru

# Imported here so that a missing package fails the run, never skips it.
import distributed
import netCDF4  # noqa: F401
import scipy  # noqa: F401
import xarray  # noqa: F401

from cluster_support import SEEDS, SETTINGS, STEPS, TIMEOUT, wait_for, \
    write_catchment

STOP_TIMEOUT = 30


def _dask(arguments, log, **environment):
    return subprocess.Popen(
        [shutil.which("dask"), *arguments], stdout=log, stderr=log,
        env={**os.environ, **environment}, start_new_session=True)


def _stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(STOP_TIMEOUT)
    except subprocess.TimeoutExpired:
        # The whole session: the worker processes behind their nanny too.
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def _written(scheduler_file):
    """Whether the scheduler has written its file whole."""
    try:
        return "address" in json.loads(scheduler_file.read_text())
    except (OSError, ValueError):
        return False


@pytest.fixture(scope="session")
def scheduler_address(tmp_path_factory):
    """The address of a scheduler with two workers of one thread each."""
    assert shutil.which("dask"), "the dask command (python3-distributed)"
    folder = tmp_path_factory.mktemp("dask")
    scheduler_file = folder / "scheduler.json"
    log = open(folder / "cluster.log", "w")
    # Even without a dashboard every process serves HTTP (health, metrics),
    # on every interface unless told otherwise.
    loopback = ["--host", "127.0.0.1", "--no-dashboard",
                "--dashboard-address", "127.0.0.1:0"]
    processes = [_dask(
        ["scheduler", *loopback, "--port", "0", "--scheduler-file",
         str(scheduler_file)], log,
        # Broadcast forcing stays on every worker (see docs/cluster.md).
        DASK_DISTRIBUTED__SCHEDULER__ACTIVE_MEMORY_MANAGER__START="False")]
    try:
        wait_for(lambda: _written(scheduler_file), "the scheduler file")
        processes += [_dask(
            ["worker", *loopback, "--scheduler-file", str(scheduler_file),
             "--nworkers", "1", "--nthreads", "1", "--name", "worker-%d" % k],
            log) for k in range(2)]
        with distributed.Client(scheduler_file=str(scheduler_file),
                                timeout=TIMEOUT) as client:
            client.wait_for_workers(2, timeout=TIMEOUT)
            address = client.scheduler_info()["address"]
        yield address
    finally:
        for process in reversed(processes):
            _stop(process)
        log.close()


@pytest.fixture
def client(scheduler_address):
    """A client of the test cluster with both workers up (a test may have
    killed one, which its nanny restarts)."""
    with distributed.Client(scheduler_address,
                            timeout=TIMEOUT) as connected:
        connected.wait_for_workers(2, timeout=TIMEOUT)
        yield connected


@pytest.fixture(scope="session")
def make_forcing(examples):
    """examples/make_forcing.py's write_forcing(out, steps, seed,
    start_day): a plausible forcing file with a gauge-like discharge."""
    spec = importlib.util.spec_from_file_location(
        "make_forcing", examples / "make_forcing.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.write_forcing


@pytest.fixture(scope="session")
def catchments(tmp_path_factory, make_forcing, examples):
    """Four small catchments: one with its own var.txt, one with its own
    catchment.txt, one with bounds.txt, one with data.txt alone."""
    root = tmp_path_factory.mktemp("catchments")
    for k, name in enumerate(("alder", "birch", "cedar", "dogwood")):
        write_catchment(root / name, make_forcing, seed=40 + k)
    shutil.copy(examples / "var.txt", root / "alder" / "var.txt")
    (root / "birch" / "catchment.txt").write_text(
        "area 12.5\nunitHydrograph 0 19.7 9.9 3.3\n  1.4 0.4 0.1 0\n")
    (root / "cedar" / "bounds.txt").write_text(
        "upperTensionCapacity 10 40\nimperviousFraction 0.02\n")
    return root


@pytest.fixture(scope="session")
def serial_calibrations(catchments):
    """The calibrations of the catchments run one after the other in this
    process by tamru.calibrate, over the default periods (after the
    warm-up, the first half calibrates, the second validates):
    {(name, seed): (result, validation scores)}."""
    expected = {}
    for folder in sorted(catchments.iterdir()):
        forcing = tamru.read_forcing(folder / "data.txt")
        bounds = folder / "bounds.txt"
        catchment = folder / "catchment.txt"
        first, last = tamru.choose_period(STEPS)
        middle = first + (last - first + 1) // 2
        for seed in range(1, SEEDS + 1):
            result = tamru.calibrate(
                *forcing, bounds=bounds if bounds.exists() else None,
                method=SETTINGS["method"], budget=SETTINGS["budget"],
                seed=seed, threads=1, period=(first, middle - 1),
                catchment=tamru.Catchment.read(catchment)
                if catchment.exists() else None, progress=False)
            validation = tamru.scores(forcing.observed, result.simulated,
                                      period=(middle, last))
            expected[folder.name, seed] = (result, validation)
    return expected
