"""Sensitivity analysis of many catchments: the runs of each catchment's
design cut into batches, one Dask task each, and the indices of a
catchment estimated once all its batches are in.

A catchments folder holds one folder per catchment, as for regional():

    CATCHMENTS/upper-vale/data.txt        forcing and observed discharge
                                          (or another file, forcing=)
    CATCHMENTS/upper-vale/bounds.txt      optional: the box analysed
    CATCHMENTS/upper-vale/catchment.txt   optional: area and unit hydrograph

and each catchment's results are the files of tamru-fit sensitivity:

    OUTPUT/upper-vale.csv         the indices (tamru-fit's --table)
    OUTPUT/upper-vale.nc          every index and count (its --output)
    OUTPUT/pairs/upper-vale.csv   the pairs' indices, with second_order

A run's scores depend on that run alone, and a catchment's indices are
estimated from the scores of all its runs at once: the same seed gives the
same files, to the byte, whatever the workers, threads and batches, and
the files of tamru-fit sensitivity over the catchment's folder.

Each batch's scores are saved in OUTPUT/tasks as they arrive, with the
fingerprint of the catchment's inputs (see results.py): a run stopped for
any reason and started again over the same output computes only the
batches missing there, or those whose catchment's files changed.

>>> run = regional_sensitivity("catchments", output="sensitivity-results",
...                            method="morris", client=client,
...                            progress=False)
>>> sorted(run.tables)
['upper', 'vale']
"""

import dataclasses
import os

import numpy as np

from .. import _tamru, counts
from ..calibrate import DEFAULT_OBJECTIVE, bounds_ranges
from ..folder import FOLDER_FILE_NAMES, folder_files
from ..forcing import read_forcing
from ..periods import period_text, start_text, warmup_text
from ..safe_write import write_bytes, write_text
from ..sensitivity import (DEFAULT_LEVELS, DEFAULT_SAMPLES,
                           DEFAULT_SENSITIVITY_METHOD, DEFAULT_TRAJECTORIES,
                           levels_number, plan_arguments, score_keys,
                           table_of, windows_text)
from ..simulate import Catchment
from .batches import batch_file_limit, default_batch_size
from .regional_calibration import checked_catchment_folders
from .results import Failure, ResultsFolder, fingerprint
from .runner import TaskStream, connect, timed, worker_threads

FORCING = FOLDER_FILE_NAMES["forcing"]
# The folder of the pairs' tables, beside the catchments' own files.
PAIRS = "pairs"


@dataclasses.dataclass(frozen=True)
class SensitivitySettings:
    """What every catchment's analysis shares, as for tamru.sensitivity;
    the warm-up, period and windows kept as the library's texts of them."""

    method: str = DEFAULT_SENSITIVITY_METHOD
    scores: str = DEFAULT_OBJECTIVE
    samples: int = DEFAULT_SAMPLES
    second_order: bool = False
    trajectories: int = DEFAULT_TRAJECTORIES
    levels: int = DEFAULT_LEVELS
    seed: int = 1
    warmup: str | None = None
    period: str | None = None
    windows: str | None = None
    forcing: str = FORCING
    start: str | None = None
    columns: str | None = None
    snow: bool = False
    # The potential evaporation from the air temperature, as for
    # tamru.read_forcing.
    pet: str | None = None
    latitude: float | None = None
    longitude: float | None = None
    utc_offset: str | None = None

    def __post_init__(self):
        object.__setattr__(self, "warmup", warmup_text(self.warmup) or None)
        object.__setattr__(self, "period", period_text(self.period) or None)
        object.__setattr__(self, "windows",
                           windows_text(self.windows) or None)
        # Seeds beyond 2^53 keep every digit in run.json as text.
        object.__setattr__(self, "seed", str(counts.seed(int(self.seed))))

    def design_of(self, bounds):
        """The arguments of the library's check of a design over bounds."""
        return dict(bounds=bounds, snow=self.snow, scores=self.scores,
                    method=self.method, samples=self.samples,
                    second_order=self.second_order,
                    trajectories=self.trajectories, levels=self.levels)


@dataclasses.dataclass(frozen=True)
class CatchmentPlan:
    """One catchment's analysis as its batches need it: the arguments of
    the library's plan (threads left to each batch's worker), its runs and
    the fingerprint of what its results depend on."""

    name: str
    arguments: dict
    runs: int
    rows: int  # of a batch's scores: one for each score and window
    inputs: str

    def batches(self, size):
        """(first, stop) of every batch of `size` runs, counted from 0."""
        return [(first, min(first + size, self.runs))
                for first in range(0, self.runs, size)]


@dataclasses.dataclass
class SensitivityRun:
    """What a run gives: the table of each catchment analysed, by name (as
    tamru.sensitivity returns it), the failures, and how many batches ran
    now, were found done in the results folder, and of those that ran,
    had a task file there that was not trusted."""

    tables: dict
    failures: list
    computed: int
    reused: int
    recomputed: int = 0


def _fingerprint(arguments):
    """What a catchment's results depend on, as one hash: the plan's
    arguments but its threads."""
    parts = []
    for key in sorted(arguments):
        value = arguments[key]
        if key == "threads":
            continue
        if key == "catchment" and value is not None:
            value = (value[0], *value[1])
        elif isinstance(value, (bool, int)):
            value = str(value)
        parts += [key, value]
    return fingerprint(*parts)


def plan_catchment(folder, settings):
    """The plan of a catchment folder's analysis; ValueError or OSError, in
    the reader's or the library's words, when a file of it is unusable or
    the library refuses its request."""
    # The folder's files as every door reads them.
    files = folder_files(folder,
                         forcing=os.path.join(folder, settings.forcing))
    forcing = read_forcing(files["forcing"], start=settings.start,
                           columns=settings.columns, pet=settings.pet,
                           latitude=settings.latitude,
                           longitude=settings.longitude,
                           utc_offset=settings.utc_offset)
    arguments = plan_arguments(
        forcing, bounds=files["bounds"], method=settings.method,
        scores=settings.scores, samples=settings.samples,
        second_order=settings.second_order,
        trajectories=settings.trajectories, levels=settings.levels,
        warmup=settings.warmup, period=settings.period,
        windows=settings.windows, seed=int(settings.seed),
        catchment=(Catchment.read(files["catchment"]) if files["catchment"]
                   else None),
        snow=settings.snow)
    plan = _tamru.SensitivityPlan(**arguments)
    return CatchmentPlan(os.path.basename(folder), arguments, plan.runs,
                         plan.rows, _fingerprint(arguments))


def score_batch(arguments, first, stop, threads=None):
    """One task: the scores of the runs first to stop - 1 of a catchment's
    design, a row for each score and window. threads: the library's
    (None: the worker's share of its threads); the scores are the same
    whatever they are."""
    def work():
        plan = _tamru.SensitivityPlan(
            **{**arguments, "threads": threads or worker_threads()})
        return {"scores": plan.scores(first, stop - first)}
    return timed(work)


def batch_name(catchment, first, stop):
    """The task file of a catchment's runs first to stop - 1."""
    return "%s.runs-%09d-%09d" % (catchment, first, stop)


def regional_sensitivity(folder, output="sensitivity-results",
                         method=DEFAULT_SENSITIVITY_METHOD,
                         scores=DEFAULT_OBJECTIVE, samples=DEFAULT_SAMPLES,
                         second_order=False,
                         trajectories=DEFAULT_TRAJECTORIES,
                         levels=DEFAULT_LEVELS, seed=1, warmup=None,
                         period=None, windows=None, forcing=FORCING,
                         start=None, columns=None, snow=False,
                         pet=None, latitude=None, longitude=None,
                         utc_offset=None, batch_size=None, threads=None,
                         client=None,
                         scheduler=None, workers=None, progress=True):
    """Analyses the sensitivity of every catchment folder of `folder`,
    the runs of each cut into batches of `batch_size` (default: about ten
    million model steps' worth), one Dask task each, and writes each
    catchment's tables and NetCDF file to `output`.

    method, scores, samples, second_order, trajectories, levels, seed,
    warmup, period, windows, snow: as for tamru.sensitivity, the same for
    every catchment; a catchment's bounds.txt is its box (else the default
    bounds). forcing, start, columns, pet, latitude, longitude,
    utc_offset: as for regional(). threads: of each
    batch (None: its worker's share). client, scheduler, workers,
    progress: as for regional().

    A request that every catchment's bounds would make the library refuse
    (a count of the method, nothing free to analyse) is refused before any
    result is written or cluster started. A catchment whose files are
    unusable, or one of whose batches fails, is left out and listed in the
    failures of the SensitivityRun returned. Ctrl-C keeps the batches done
    (KeyboardInterrupt is raised again): the same call carries on.
    """
    settings = SensitivitySettings(
        str(method), score_keys(scores), counts.count("samples", samples),
        bool(second_order), counts.count("samples", trajectories),
        levels_number(levels), seed, warmup, period,
        windows, forcing, start_text(start), columns, bool(snow), pet,
        latitude, longitude, utc_offset)
    # The texts are read for each catchment's series; what no series takes
    # is refused before any catchment is read or cluster started.
    _tamru.check_start_time(settings.start)
    _tamru.check_period_texts(settings.warmup or "", settings.period or "",
                              "")
    size = None if batch_size is None else counts.batch_size(batch_size)
    workers = counts.workers(workers)
    threads = None if threads is None else counts.threads(threads)
    folders = checked_catchment_folders(folder, output)
    check_designs(folders, settings)
    results = ResultsFolder(output, {"run": "sensitivity",
                                     **dataclasses.asdict(settings)})
    if settings.second_order:
        os.makedirs(results.file(PAIRS), exist_ok=True)
    analysis = _Analysis(results, settings, size)
    analysis.plan(folders)
    if analysis.pending:
        with connect(client, scheduler, workers) as dask_client:
            analysis.run(dask_client, threads, progress)
    results.record_inputs(analysis.inputs)
    return SensitivityRun(analysis.tables, analysis.failures,
                          computed=analysis.computed,
                          reused=analysis.reused,
                          recomputed=results.recomputed)


def check_designs(folders, settings):
    """Refuses, as tamru-fit does, a method, its counts and scores that the
    analysis of some catchment would refuse over its bounds (nothing free
    to analyse, too many runs): before any result is written or cluster
    started. A bounds file that cannot be read is left to its catchment's
    failure."""
    for folder in folders:
        try:
            bounds = bounds_ranges(
                _tamru.folder_files(os.fspath(folder))["bounds"], snow=True)
        except (ValueError, OSError):
            continue
        _tamru.check_sensitivity_design(**settings.design_of(bounds))


class _Analysis:
    """The catchments of a run, their batches found done and those still
    to run, and the tables of the catchments whose batches are all in."""

    def __init__(self, results, settings, size):
        self._results = results
        self._settings = settings
        self._size = size
        self._saved = results.finished()
        self.inputs, self.tables, self.failures = {}, {}, []
        self.pending = {}  # catchment folder -> batches to run
        self._parts = {}   # catchment -> {batch: scores}
        self.reused = self.computed = 0

    def _batches(self, plan):
        steps = plan.arguments["last"] + 1
        return plan.batches(self._size or default_batch_size(steps))

    def plan(self, folders):
        """Reads every catchment to take its fingerprint and its batches
        found done, and lets it go again, so that the client holds only
        the catchments in flight later; a catchment found whole is
        estimated at once."""
        for path in folders:
            name = os.path.basename(path)
            try:
                plan = plan_catchment(path, self._settings)
            except (ValueError, OSError) as error:
                self.failures.append(Failure(name, str(error)))
                continue
            self.inputs[name] = plan.inputs
            parts = self._parts[name] = {}
            for batch in self._batches(plan):
                scores = self._load(plan, batch)
                if scores is None:
                    self.pending.setdefault(path, []).append(batch)
                else:
                    parts[batch] = scores
            self.reused += len(parts)
            if path not in self.pending:
                self._finish(plan)

    def _load(self, plan, batch):
        name = batch_name(plan.name, *batch)
        if name not in self._saved:
            return None
        limit = batch_file_limit(batch[1] - batch[0], plan.rows)
        arrays = self._results.load_arrays(name, limit, inputs=plan.inputs)
        return None if arrays is None else arrays.get("scores")

    def run(self, client, threads, progress):
        """Runs the missing batches of every catchment, saving each as it
        arrives and estimating a catchment once its last is in."""
        plans = {}
        stream = TaskStream(client, sum(map(len, self.pending.values())),
                            progress, label="batches")

        def jobs():
            # A catchment is read again when its first batch is sent, and
            # its forcing sent to the cluster once for all its batches.
            for path, batches in self.pending.items():
                try:
                    plan = plan_catchment(path, self._settings)
                except (ValueError, OSError) as error:
                    self.failures.append(Failure(os.path.basename(path),
                                                 str(error)))
                    stream.drop(len(batches))
                    continue
                shared = client.scatter([plan.arguments], hash=False)[0]
                plans[plan.name] = (plan, len(batches), shared)
                for batch in batches:
                    yield (plan.name, batch), score_batch, (
                        shared, *batch, threads)

        def save(key, arrays):
            name, batch = key
            plan = plans[name][0]
            self._results.save_arrays(batch_name(name, *batch),
                                      {"scores": arrays["scores"]},
                                      inputs=plan.inputs)
            self._parts[name][batch] = arrays["scores"]
            self.computed += 1
            self._arrived(name, plans)

        def fail(key, message):
            name, batch = key
            # Runs as people count them: from 1, both ends included.
            self.failures.append(Failure(
                "%s: runs %d to %d" % (name, batch[0] + 1, batch[1]),
                message))
            self._arrived(name, plans)

        stream.run(jobs(), save, fail)

    def _arrived(self, name, plans):
        """Counts a batch of the catchment in; estimates the catchment when
        it was the last and every batch gave its scores."""
        plan, left, shared = plans[name]
        plans[name] = (plan, left - 1, shared)
        if left == 1:
            del plans[name]
            if len(self._parts[name]) == len(self._batches(plan)):
                self._finish(plan)

    def _finish(self, plan):
        """Estimates a catchment from the scores of all its batches and
        writes its files, each whole or not at all."""
        parts = self._parts.pop(plan.name)
        scores = np.concatenate([parts[batch] for batch in
                                 self._batches(plan)], axis=1)
        raw = _tamru.SensitivityPlan(**plan.arguments).estimate(
            scores, netcdf=True)
        write_text(self._results.file(plan.name + ".csv"), raw["csv"])
        write_bytes(self._results.file(plan.name + ".nc"), raw["netcdf"])
        if self._settings.second_order:
            write_text(os.path.join(self._results.file(PAIRS),
                                    plan.name + ".csv"), raw["pairs_csv"])
        self.tables[plan.name] = table_of(raw, plan.arguments)
