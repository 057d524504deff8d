"""Ensembles: many parameter sets on one forcing (Monte Carlo, GLUE), or
one parameter set on many forcing members, run in batches of many runs per
Dask task so that a task takes a second or more.

Parameter ensembles. The sets are drawn within the search's bounds by a
Latin hypercube (latin_hypercube) or given as a table (read_parameter_table).
The forcing goes to every worker once. Every set is scored over the period;
the sets whose score is above the threshold are behavioural and keep their
discharge. The prediction bounds of each step are weighted quantiles of
the behavioural discharges (5 %, 50 %, 95 %), each set weighted GLUE-style
by how far its score lies above the threshold:

    w_i = (L_i - T) / sum_j (L_j - T)   over the behavioural sets j,

so that a set just at the threshold counts for nothing and the weights add
up to one. A weighted quantile q of a step is the smallest discharge of
that step whose cumulative weight (the discharges in ascending order)
reaches q.

Forcing ensembles. One parameter set runs on M members (a folder of
forcing files or arrays); every member counts alike in the quantiles.

>>> sets = latin_hypercube(10000, bounds="bounds.txt", seed=1)
>>> run = parameter_ensemble(sets, *tamru.read_forcing("data.txt"),
...                          score="kge", threshold=0.5)
>>> run.dataset["discharge_quantile"].sel(quantile=0.95)
"""

import dataclasses
import hashlib
import math
import os
import typing

import numpy as np
import pandas as pd
import xarray as xr
from scipy.stats import qmc

from ..calibrate import bounds_ranges
from ..forcing import read_forcing
from ..parameters import PARAMETER_NAMES, Parameters
from ..scores import choose_period, scores
from ..simulate import as_series, check_lengths, simulate
from .results import (HEADLINE_SCORES, ResultsFolder, parameter_coordinates,
                      parameter_value_attributes, score_attributes,
                      write_netcdf)
from .runner import TaskStream, connect, timed

QUANTILES = (0.05, 0.5, 0.95)
NETCDF = "ensemble.nc"

# Model steps per task by default: at 100 to 200 ns a step for the run and
# its scores, a task of this many steps takes one to two seconds, against
# milliseconds of the engine's own cost per task.
STEPS_PER_TASK = 10_000_000

# Scores that grow with the fit, and so can weigh a behavioural set.
_LIKELIHOODS = ("nse", "kge", "kge_prime")


class Failure(typing.NamedTuple):
    """A batch of runs, or a forcing member, that failed, with the reason."""

    what: str
    message: str

    def __str__(self):
        return "%s: %s" % self


@dataclasses.dataclass
class EnsembleRun:
    """The dataset of an ensemble (written to ensemble.nc when the run has
    an output folder) and what failed."""

    dataset: xr.Dataset
    failures: list


def default_batch_size(steps):
    """Runs per task for a series of `steps` steps: STEPS_PER_TASK steps."""
    return max(1, math.ceil(STEPS_PER_TASK / max(1, steps)))


# --- Parameter sets ---

def latin_hypercube(count, bounds=None, seed=1):
    """`count` parameter sets, one a row in the order of the parameter
    file, spread within the bounds by a Latin hypercube of the free
    parameters (each free range cut into `count` equal strata, each
    stratum drawn once); fixed parameters keep their value. bounds: as
    for tamru.calibrate. The same seed gives the same sets."""
    ranges = np.array(bounds_ranges(bounds), dtype=float)
    free = ranges[:, 0] < ranges[:, 1]
    if not free.any():
        raise ValueError("every parameter is fixed: there is nothing to "
                         "sample")
    sets = np.repeat(ranges[np.newaxis, :, 0], count, axis=0)
    unit = qmc.LatinHypercube(d=int(free.sum()), seed=seed).random(count)
    sets[:, free] = qmc.scale(unit, ranges[free, 0], ranges[free, 1])
    return sets


def read_parameter_table(path):
    """Parameter sets from a CSV table with a column for each of the 14
    parameters by its Python name (other columns are ignored), one set a
    row."""
    # pandas' default parser may miss the last bit; sets are run exactly
    # as written.
    table = pd.read_csv(path, float_precision="round_trip")
    missing = [name for name in PARAMETER_NAMES if name not in table]
    if missing:
        raise ValueError("%s: no column for %s" % (path, ", ".join(missing)))
    return table[list(PARAMETER_NAMES)].to_numpy(dtype=float)


# --- Forcing members ---

class Members(typing.NamedTuple):
    """The forcing members of a folder: their names, precipitation and
    evaporation (one row a member), the observed discharge of the first,
    and the files that could not be used."""

    names: list
    precipitation: np.ndarray
    evaporation: np.ndarray
    observed: np.ndarray
    failures: list


def read_members(folder):
    """Every forcing file of `folder` (by name, hidden files left out) as
    one member. A file that cannot be read, or whose step count differs
    from the first member's, is a failure and left out."""
    names, forcings, failures = [], [], []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.startswith(".") or not os.path.isfile(path):
            continue
        try:
            forcing = read_forcing(path)
        except (ValueError, OSError) as error:
            failures.append(Failure(name, str(error)))
            continue
        if forcings and len(forcing.observed) != len(forcings[0].observed):
            failures.append(Failure(name, "%d steps, the member %s has %d"
                                    % (len(forcing.observed), names[0],
                                       len(forcings[0].observed))))
            continue
        names.append(name)
        forcings.append(forcing)
    if not forcings:
        raise ValueError("%s: no forcing file could be read" % folder)
    return Members(names, np.array([f.precipitation for f in forcings]),
                   np.array([f.evaporation for f in forcings]),
                   forcings[0].observed, failures)


# --- Tasks ---

@dataclasses.dataclass(frozen=True)
class SharedForcing:
    """What every batch of a parameter ensemble shares, sent to each
    worker once."""

    precipitation: np.ndarray
    evaporation: np.ndarray
    observed: np.ndarray
    catchment: object
    period: tuple


@dataclasses.dataclass(frozen=True)
class SharedSet:
    """What every batch of a forcing ensemble shares, sent to each worker
    once: the parameters, and what the members are scored against."""

    parameters: Parameters
    observed: np.ndarray
    catchment: object
    period: tuple


def kept_scores(score=None):
    """The scores kept of every run: the headline scores, and the one that
    weighs parameter sets. Every score of a ten-year run is two dozen
    numbers; of a million runs, the bulk of what the workers send back."""
    return HEADLINE_SCORES + ((score,) if score not in HEADLINE_SCORES
                              and score is not None else ())


def _score_columns(reports, keys):
    """The scores `keys` of a list of score dicts as columns
    score_<name>."""
    return {"score_" + key: np.array([np.nan if report[key] is None
                                      else report[key] for report in reports])
            for key in keys}


def run_parameter_batch(forcing, sets, score, threshold):
    """One task: runs and scores the parameter sets (rows of `sets`); keeps
    the discharge of those whose score is above the threshold."""
    def work():
        reports, kept, discharges = [], [], []
        # The sets run side by side, each with the bits it has alone.
        runs = simulate(np.asarray(sets, dtype=np.float64).reshape(
            len(sets), len(PARAMETER_NAMES)), forcing.precipitation,
            forcing.evaporation, forcing.catchment)
        for row, discharge in enumerate(runs):
            report = scores(forcing.observed, discharge,
                            period=forcing.period).as_dict()
            reports.append(report)
            if report[score] is not None and report[score] > threshold:
                kept.append(row)
                discharges.append(discharge)
        return {**_score_columns(reports, kept_scores(score)),
                "behavioural": np.array(kept, dtype=np.int64),
                "discharge": np.array(discharges).reshape(
                    len(kept), len(forcing.observed))}
    return timed(work)


def run_forcing_batch(shared, precipitation, evaporation):
    """One task: runs the one parameter set on forcing members (rows) and
    scores each against the observed discharge."""
    def work():
        discharge = np.array([simulate(shared.parameters, p, e,
                                       shared.catchment)
                              for p, e in zip(precipitation, evaporation)])
        return {**_score_columns([scores(shared.observed, q,
                                         period=shared.period).as_dict()
                                  for q in discharge], kept_scores()),
                "discharge": discharge}
    return timed(work)


# --- Runs ---

def batch_name(start, stop):
    return "runs-%09d-%09d" % (start, stop)


def _digest(*arrays):
    digest = hashlib.sha256()
    for array in arrays:
        digest.update(np.ascontiguousarray(array, dtype=float).tobytes())
    return digest.hexdigest()


class Batches:
    """The runs of an ensemble cut into batches of `batch_size`, one task
    each, and their results: those already in the results folder `output`
    (if any) of a run with the same options, the others as they arrive."""

    def __init__(self, count, batch_size, options, output):
        self.count = count
        self.ranges = [(start, min(start + batch_size, count))
                       for start in range(0, count, batch_size)]
        self.failures = []
        self._folder = ResultsFolder(output, options) if output else None
        saved = self._folder.finished() if self._folder else set()
        self._parts = {batch: self._folder.load_arrays(batch_name(*batch))
                       for batch in self.ranges
                       if batch_name(*batch) in saved}

    def run(self, job, share, client=None, scheduler=None, workers=None,
            progress=True):
        """Runs the missing batches: job(shared, start, stop) gives a
        batch's (function, arguments), share(client) what every batch
        shares, sent before the first."""
        pending = [batch for batch in self.ranges if batch not in self._parts]
        if not pending:
            return
        with connect(client, scheduler, workers) as dask_client:
            shared = share(dask_client)
            TaskStream(dask_client, len(pending), progress,
                       label="batches").run(
                ((batch, *job(shared, *batch)) for batch in pending),
                self._save, self._fail)

    def _save(self, batch, arrays):
        if self._folder:
            self._folder.save_arrays(batch_name(*batch), arrays)
        self._parts[batch] = arrays

    def _fail(self, batch, message):
        self.failures.append(Failure("runs %d to %d" % (batch[0],
                                                        batch[1] - 1),
                                     message))

    def parts(self):
        """(start, stop, arrays) of every batch that ran, in order."""
        return [(start, stop, self._parts[start, stop])
                for start, stop in self.ranges if (start, stop) in
                self._parts]

    def gathered(self, name, fill, row_shape=()):
        """The arrays `name` of every batch, one row a run, in one array;
        `fill` for the runs of failed batches."""
        whole = np.full((self.count, *row_shape), fill)
        for start, stop, arrays in self.parts():
            whole[start:stop] = arrays[name]
        return whole

    def score_columns(self):
        """Every score kept of every run, by name; NaN for failed runs."""
        parts = self.parts()
        keys = [key for key in parts[0][2] if key.startswith("score_")] \
            if parts else []
        return {key[len("score_"):]: self.gathered(key, np.nan)
                for key in keys}

    def finish(self, dataset):
        """The run's result, written to ensemble.nc in the results folder
        when there is one."""
        if self._folder:
            write_netcdf(dataset, self._folder.file(NETCDF))
        return EnsembleRun(dataset, self.failures)


def _check_likelihood(score):
    base, _, transform = score.rpartition("_")
    if score not in _LIKELIHOODS and not (
            transform in ("sqrt", "log", "inverse") and base in _LIKELIHOODS):
        raise ValueError("score %r cannot weigh a parameter set: use one of "
                         "nse, kge, kge_prime, or one of them of the sqrt, "
                         "log or inverse flows (nse_log, ...)" % score)


def glue_weights(values, threshold):
    """GLUE weights of behavioural scores: (L - T) / sum(L - T)."""
    excess = np.asarray(values, dtype=float) - threshold
    return excess / excess.sum()


def weighted_quantiles(values, weights, quantiles=QUANTILES):
    """Weighted quantiles of every column of values (one row a run, one
    column a step): for each quantile q the smallest value whose
    cumulative weight, the values in ascending order, reaches q times the
    total weight. Returns one row per quantile; NaN without runs."""
    values = np.asarray(values, dtype=float)
    weights = np.asarray(weights, dtype=float)
    result = np.full((len(quantiles), values.shape[1]), np.nan)
    if len(values) == 0:
        return result
    order = np.argsort(values, axis=0, kind="stable")
    cumulative = np.cumsum(weights[order], axis=0)
    sorted_values = np.take_along_axis(values, order, axis=0)
    columns = np.arange(values.shape[1])
    for row, q in enumerate(quantiles):
        reached = np.argmax(cumulative >= q * cumulative[-1], axis=0)
        result[row] = sorted_values[reached, columns]
    return result


def _time_coordinate(steps):
    return ("time", np.arange(1, steps + 1),
            {"long_name": "hourly step of the forcing, counted from 1",
             "units": "1", "axis": "T"})


def _series_attributes(long_name, units):
    return {"long_name": long_name, "units": units}


def _score_variables(columns, dimension):
    return {key: ((dimension,), column, score_attributes(key))
            for key, column in columns.items()}


def parameter_ensemble(parameter_sets, precipitation, evaporation, observed,
                       score="kge", threshold=0.5, warmup=None, period=None,
                       catchment=None, batch_size=None, output=None,
                       client=None, scheduler=None, workers=None,
                       progress=True):
    """Runs and scores every parameter set (rows of 14 values in the order
    of the parameter file) on one forcing, keeps the behavioural ones
    (score above threshold) with their discharge, and gives the weighted
    5-95 % prediction bounds of every step.

    score: a score of tamru.scores that grows with the fit (nse, kge,
    kge_prime, or one of them on transformed flows, e.g. nse_log).
    warmup, period: the scored steps, as for tamru.scores. batch_size:
    runs per task (default: default_batch_size). output: a results folder
    (each batch saved as it arrives, ensemble.nc at the end; a run started
    again over it computes only the missing batches); None keeps
    everything in memory. client, scheduler, workers, progress: as for
    regional.
    """
    _check_likelihood(score)
    p, e, o = (as_series(name, values) for name, values in (
        ("precipitation", precipitation), ("evaporation", evaporation),
        ("observed", observed)))
    check_lengths(precipitation=p, evaporation=e, observed=o)
    sets = np.array(parameter_sets, dtype=float).reshape(-1, len(
        PARAMETER_NAMES))
    scored = choose_period(len(o), warmup, period)
    batch_size = batch_size or default_batch_size(len(o))
    options = {"run": "parameter ensemble", "score": score,
               "threshold": threshold, "period": scored,
               "batch_size": batch_size, "catchment": repr(catchment),
               "inputs": _digest(p, e, o, sets)}
    forcing = SharedForcing(p, e, o, catchment, scored)
    batches = Batches(len(sets), batch_size, options, output)
    batches.run(lambda shared, start, stop: (
                    run_parameter_batch,
                    (shared, sets[start:stop], score, threshold)),
                lambda dask_client: dask_client.scatter(
                    forcing, broadcast=True, hash=False),
                client, scheduler, workers, progress)
    columns = batches.score_columns()
    parts = batches.parts()
    behavioural = np.concatenate(
        [arrays["behavioural"] + start for start, _, arrays in parts]
        + [np.zeros(0, int)])
    discharge = np.concatenate([arrays["discharge"] for _, _, arrays in parts]
                               + [np.zeros((0, len(o)))])
    weights = glue_weights(columns[score][behavioural], threshold) \
        if len(behavioural) else np.zeros(0)
    dataset = xr.Dataset(
        {"parameter_value": (("sample", "parameter"), sets,
                             parameter_value_attributes(
                                 "parameter value of the set")),
         **_score_variables(columns, "sample"),
         "weight": (("behavioural",), weights, {
             "long_name": "GLUE weight of the behavioural set: (score - "
             "threshold) / sum(score - threshold)", "units": "1"}),
         "discharge": (("behavioural", "time"), discharge,
                       _series_attributes("simulated outlet discharge of "
                                          "the behavioural set", "m3 s-1")),
         "discharge_quantile": (
             ("quantile", "time"),
             weighted_quantiles(discharge, weights),
             _series_attributes("weighted quantile of the behavioural "
                                "discharges", "m3 s-1")),
         "observed_discharge": (("time",), o, _series_attributes(
             "observed outlet discharge", "m3 s-1")),
         "precipitation": (("time",), p, _series_attributes(
             "precipitation of the step", "mm"))},
        coords={"sample": ("sample", np.arange(len(sets)),
                           {"long_name": "parameter set, counted from 0"}),
                "behavioural": ("behavioural", behavioural,
                                {"long_name": "parameter set of the "
                                 "behavioural run"}),
                "quantile": ("quantile", list(QUANTILES),
                             {"long_name": "share of the weight below",
                              "units": "1"}),
                "time": _time_coordinate(len(o)),
                **parameter_coordinates()},
        attrs={"Conventions": "CF-1.8",
               "title": "parameter ensemble of the tamru model",
               "score": score, "threshold": threshold,
               "first_scored_step": scored[0] + 1,
               "last_scored_step": scored[1],
               "failed": "; ".join(map(str, batches.failures))})
    return batches.finish(dataset)


def forcing_ensemble(parameters, precipitation, evaporation, observed=None,
                     members=None, warmup=None, period=None, catchment=None,
                     batch_size=None, output=None, client=None,
                     scheduler=None, workers=None, progress=True):
    """Runs one parameter set on every forcing member (rows of
    precipitation and evaporation) and gives the ensemble of hydrographs
    and the 5, 50 and 95 % quantiles of every step, each member counting
    alike. observed: the discharge to score every member against (NaN
    where missing); members: their names. Other arguments as for
    parameter_ensemble.
    """
    parameters = Parameters.coerce(parameters)
    p = np.array(precipitation, dtype=float, ndmin=2)
    e = np.array(evaporation, dtype=float, ndmin=2)
    if p.shape != e.shape:
        raise ValueError("precipitation %s and evaporation %s differ in shape"
                         % (p.shape, e.shape))
    steps = p.shape[1]
    o = np.full(steps, np.nan) if observed is None else as_series(
        "observed", observed)
    check_lengths(precipitation=p[0], observed=o)
    names = list(members) if members is not None else [
        "member %d" % k for k in range(len(p))]
    scored = choose_period(steps, warmup, period)
    batch_size = batch_size or default_batch_size(steps)
    options = {"run": "forcing ensemble", "period": scored,
               "batch_size": batch_size, "catchment": repr(catchment),
               "members": names,
               "inputs": _digest(p, e, o, np.array(parameters))}
    batches = Batches(len(p), batch_size, options, output)
    batches.run(lambda shared, start, stop: (
                    run_forcing_batch, (shared, p[start:stop], e[start:stop])),
                lambda dask_client: dask_client.scatter(
                    SharedSet(parameters, o, catchment, scored),
                    broadcast=True, hash=False),
                client, scheduler, workers, progress)
    discharge = batches.gathered("discharge", np.nan, (steps,))
    ran = ~np.isnan(discharge).all(axis=1)
    dataset = xr.Dataset(
        {"parameter_value": (("parameter",), np.array(parameters),
                             parameter_value_attributes("parameter value")),
         **_score_variables(batches.score_columns(), "member"),
         "discharge": (("member", "time"), discharge, _series_attributes(
             "simulated outlet discharge of the member", "m3 s-1")),
         "discharge_quantile": (
             ("quantile", "time"),
             weighted_quantiles(discharge[ran],
                                np.full(ran.sum(), 1.0 / max(1, ran.sum()))),
             _series_attributes("quantile of the members' discharges",
                                "m3 s-1")),
         "observed_discharge": (("time",), o, _series_attributes(
             "observed outlet discharge", "m3 s-1")),
         "precipitation": (("member", "time"), p, _series_attributes(
             "precipitation of the step", "mm"))},
        coords={"member": ("member", names,
                           {"long_name": "forcing member"}),
                "quantile": ("quantile", list(QUANTILES),
                             {"long_name": "share of the members below",
                              "units": "1"}),
                "time": _time_coordinate(steps),
                **parameter_coordinates()},
        attrs={"Conventions": "CF-1.8",
               "title": "forcing ensemble of the tamru model",
               "first_scored_step": scored[0] + 1,
               "last_scored_step": scored[1],
               "failed": "; ".join(map(str, batches.failures))})
    return batches.finish(dataset)
