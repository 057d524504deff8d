"""Where the distributed work runs, and how its results come back.

A run uses the Dask client it is given, or connects to a scheduler's
address, or starts a cluster of its own on this machine for the length of
the run: one single-threaded worker process per core, on the loopback
address, without a dashboard. Results are handed on one by one as their
tasks finish, so that each can be saved at once.
"""

import asyncio
import concurrent.futures
import contextlib
import multiprocessing
import os
import signal
import sys
import tempfile
import time
import warnings

import dask
from distributed import Client, LocalCluster, as_completed, get_worker
from tqdm import tqdm

# Runs of a task that raised, after the first. A worker that dies while it
# runs a task is a separate matter: the scheduler sends the task to another
# worker, up to its allowed-failures setting, before it gives up on it.
TASK_RETRIES = 2

# Tasks in flight per worker thread: one running, one waiting beside it.
TASKS_PER_THREAD = 2

LOOPBACK = "127.0.0.1"


# Seconds the workers of a local cluster have to start.
START_TIMEOUT = 60

# The environment variable that tells the worker processes of a local
# cluster the folder where they leave word that the caller's script lacks
# the guard.
STARTING_FOLDER = "TAMRU_CLUSTER_STARTING"
MISSING_GUARD_FILE = "missing-guard"

# Seconds a nanny has to stop its worker process.
STOP_TIMEOUT = 10

MISSING_GUARD = """a worker process of the local cluster runs the calling \
script again as it starts, and the script called the cluster again there. \
Put the script's work under the guard, so that it runs once:

    if __name__ == "__main__":
        run = cluster.regional(...)
"""


@contextlib.contextmanager
def connect(client=None, scheduler=None, workers=None):
    """Yields the Dask client a run uses.

    client: used as it is, and left open. scheduler: the address of a
    running scheduler (``tcp://host:8786``). Neither: a local cluster of
    `workers` processes (default: one per core) is started here and shut
    down on the way out; RuntimeError, within START_TIMEOUT seconds, when
    its workers cannot start.
    """
    _refuse_in_a_starting_worker()
    if client is not None:
        yield client
    elif scheduler is not None:
        with Client(scheduler) as connected:
            yield connected
    else:
        with _local_client(workers or os.cpu_count()) as local:
            yield local


def _refuse_in_a_starting_worker():
    """A worker process of a local cluster runs the main script of its
    parent again before it is a worker (multiprocessing's spawn start, as
    it was when the parent was being set up). A script that calls the
    cluster outside the guard calls it here again: rather than start a
    cluster inside the worker, this leaves word for the parent and waits
    for its nanny to stop it (or for the parent to end). A process that
    ended at once would be started again by its nanny, for ever."""
    if not getattr(multiprocessing.current_process(), "_inheriting", False):
        return
    folder = os.environ.get(STARTING_FOLDER)
    if folder is None:
        raise SystemExit("tamru.cluster: " + MISSING_GUARD)
    open(os.path.join(folder, MISSING_GUARD_FILE), "w").close()
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.1)
    raise SystemExit(1)


@contextlib.contextmanager
def _local_client(workers):
    with tempfile.TemporaryDirectory(prefix="tamru-cluster-") as folder, \
            dask.config.set(LOCAL_SETTINGS), \
            _environment(STARTING_FOLDER, folder), \
            _local_cluster() as cluster, Client(cluster) as client:
        # Scaled up after the start, so that this process waits for the
        # workers itself and sees the word left by one.
        cluster.scale(workers)
        try:
            _wait_for_workers(client, workers, folder)
        except RuntimeError:
            _close_starting_nannies(cluster)
            raise
        yield client


def _close_starting_nannies(cluster):
    """The nannies of workers that never started hold the cluster's lock
    while they wait for them, and start them again when they end: closed
    first, each stops its process for good, and the cluster can stop."""
    async def close_all():
        await asyncio.gather(*(nanny.close(timeout=STOP_TIMEOUT)
                               for nanny in list(cluster._created)))

    cluster.sync(close_all)


@contextlib.contextmanager
def _environment(name, value):
    os.environ[name] = value
    try:
        yield
    finally:
        os.environ.pop(name, None)


def _wait_for_workers(client, workers, folder):
    deadline = time.monotonic() + START_TIMEOUT
    while len(client.scheduler_info()["workers"]) < workers:
        if os.path.exists(os.path.join(folder, MISSING_GUARD_FILE)):
            raise RuntimeError(MISSING_GUARD)
        if time.monotonic() > deadline:
            raise RuntimeError("the %d workers of the local cluster did not "
                               "start within %d s" % (workers, START_TIMEOUT))
        time.sleep(0.05)


# The settings of a local cluster, for its whole life (the nannies take
# them to the workers they start).
LOCAL_SETTINGS = {
    # The forcing is sent to every worker once; the memory manager's
    # replica reduction would drop those copies again and make the workers
    # fetch them back task by task.
    "distributed.scheduler.active-memory-manager.start": False,
    # The statistical profiler samples the running task's stack every 10 ms
    # for the dashboard, which is off: a few per cent of the time of tasks
    # that spend it in Python.
    "distributed.worker.profile.enabled": False,
}


def _local_cluster():
    """A cluster on the loopback address without workers yet."""
    # No dashboard; but every process serves HTTP (health, metrics) all
    # the same, on every interface unless given an address.
    return LocalCluster(n_workers=0, threads_per_worker=1, processes=True,
                        host=LOOPBACK, dashboard_address=None,
                        scheduler_kwargs={"dashboard_address":
                                          LOOPBACK + ":0"},
                        worker_dashboard_address=LOOPBACK + ":0")


def worker_threads():
    """Threads the calling task may use for its own work: those of its
    worker shared among the tasks the worker runs at the moment (all of
    them for a worker of one thread, or for the last task left), at least
    1; 1 outside a worker (tasks called one after the other in a plain
    loop, as the benchmark's single-process baseline does)."""
    try:
        state = get_worker().state
    except ValueError:
        return 1
    return max(1, state.nthreads // max(1, state.executing_count))


def timed(work):
    """work()'s dict of results, with when the task ran (wall clock, in
    seconds since the epoch: started, finished) and in which process: what
    the engine's own cost between tasks is measured from."""
    started = time.time()
    result = work()
    result.update(started=started, finished=time.time(), process=os.getpid())
    return result


class TaskStream:
    """Runs tasks on a client as results come back: a few per worker
    thread are in flight at a time, so that no worker waits for the next
    one and neither the client nor the scheduler holds the input of every
    task at once. A progress bar on standard error counts the tasks."""

    def __init__(self, client, total, progress=True, label=None):
        self._client = client
        self._bar_settings = dict(total=total, desc=label, unit="task",
                                  file=sys.stderr, disable=not progress)
        self._bar = None

    def drop(self, count):
        """Takes `count` tasks that will not run off the bar's total (while
        run() goes through the jobs)."""
        self._bar.total -= count
        self._bar.refresh()

    def run(self, jobs, on_result, on_failure):
        """Runs every job, (what, function, arguments), as one task. Hands
        each on as it finishes: on_result(what, value), or
        on_failure(what, message) when it failed for good."""
        jobs = iter(jobs)
        running = as_completed(loop=self._client.loop)
        names = {}
        with tqdm(**self._bar_settings) as self._bar:
            self._fill(jobs, running, names)
            for future in running:
                self._hand_on(future, names.pop(future), on_result,
                              on_failure)
                self._fill(jobs, running, names)

    def _fill(self, jobs, running, names):
        window = TASKS_PER_THREAD * max(1, sum(self._client.nthreads()
                                                .values()))
        while running.count() < window:
            job = next(jobs, None)
            if job is None:
                return
            what, function, arguments = job
            with warnings.catch_warnings():
                # A task's own input (the parameter rows of a batch, up to
                # a megabyte or so) travels with it, so that the task can
                # be run again elsewhere when its worker dies; Dask's
                # advice to scatter it instead does not apply.
                warnings.filterwarnings("ignore", "Large object of size",
                                        UserWarning)
                future = self._client.submit(function, *arguments,
                                             retries=TASK_RETRIES,
                                             pure=False)
            names[future] = what
            running.add(future)

    def _hand_on(self, future, what, on_result, on_failure):
        try:
            value = future.result()
        # Whatever a task raised (or KilledWorker, when the workers that
        # ran it kept dying) is that task's failure, reported with the
        # others at the end; the rest of the run goes on.
        except Exception as error:  # noqa: BLE001
            on_failure(what, describe_error(error))
        else:
            on_result(what, value)
        future.release()
        self._bar.update()


def describe_error(error):
    """One line for a report: the message, or the type when there is none."""
    if isinstance(error, concurrent.futures.CancelledError):
        # Its message is only the task's key.
        return "the scheduler cancelled the task"
    message = str(error).strip()
    return message.splitlines()[0] if message else type(error).__name__
