"""Ensembles: many parameter sets on one forcing (Monte Carlo, GLUE), or
one parameter set on many forcing members, run in batches of many runs per
Dask task.

Parameter ensembles. The sets are drawn within the search's bounds by a
Latin hypercube (latin_hypercube) or given as a table (read_parameter_table).
The forcing goes to every worker once. Every set is scored over the period;
the sets whose score is above the threshold are behavioural and keep their
discharge. The prediction bounds of each step are weighted quantiles of
the behavioural discharges (5 %, 50 %, 95 %), each set weighted GLUE-style
by how far its score lies above the threshold (see tamru.cluster.glue).

Forcing ensembles. One parameter set runs on M members (a folder of
forcing files, read_members, or arrays); every member counts alike in the
quantiles.

A results folder records the fingerprints of the inputs (forcing,
catchment, parameter sets) beside the options in run.json: a run over a
folder made from other inputs or options is refused. Each batch's file
carries them too, and is computed again when they are not this run's.

>>> from tamru.cluster import latin_hypercube
>>> sets = latin_hypercube(500, bounds="bounds.txt", seed=1)
>>> forcing = tamru.read_forcing("data.txt", start="2021-06-01")
>>> run = parameter_ensemble(sets, forcing, score="kge", threshold=0.5,
...                          period="2021-06-22/2021-07-12", client=client,
...                          progress=False)
>>> band = run.dataset["discharge_quantile"].sel(quantile=0.95)
>>> str(band["time"].values[0])[:16], run.dataset.attrs["first_scored_step"]
('2021-06-01T00:00', 505)
"""

import dataclasses

import numpy as np
import xarray as xr

from .. import _tamru
from ..calibrate import DEFAULT_OBJECTIVE
from ..forcing import TEMPERATURE
from ..parameters import FILE_NAMES, Parameters, run_file_names, with_snow
from ..periods import choose_period, first_time, time_text
from ..simulate import (as_series, check_lengths, check_sets, forcing_arrays,
                        pandas_index, snow_temperature)
from ..safe_write import refuse_unwritable_folder
from .. import counts
from .batches import Batches, runs_per_task
from .ensemble_dataset import (forcing_ensemble_dataset,
                               parameter_ensemble_dataset)
from .ensemble_tasks import (SharedForcing, SharedSet, run_forcing_batch,
                             run_parameter_batch)
from .glue import check_likelihood, check_threshold, glue_weights
from .results import fingerprint, write_netcdf

NETCDF = "ensemble.nc"


@dataclasses.dataclass
class EnsembleRun:
    """The dataset of an ensemble (written to ensemble.nc when the run has
    an output folder), what failed, and how many batches ran now, were
    found done in the output folder, or ran again because their file there
    was not trusted (made by other options or inputs, or changed)."""

    dataset: xr.Dataset
    failures: list
    computed: int = 0
    reused: int = 0
    recomputed: int = 0


def _catchment_fingerprint(catchment):
    return fingerprint(None) if catchment is None else fingerprint(
        catchment.area, catchment.unit_hydrograph)


def _checked_air(sets, precipitation, evaporation, catchment, start,
                 temperature):
    """The air temperature of a run with snow as float64, the sets (rows
    of 21) and the forcing refused as the library would refuse their runs,
    before any is sent away."""
    air = None if temperature is None else as_series(TEMPERATURE,
                                                     temperature)
    check_sets(sets, precipitation, evaporation, catchment, start, air)
    return air


def _snow_inputs(temperature, start):
    """What a run with snow depends on beyond a run without: the air
    temperature, and the first step's time that dates its seasonal swing;
    nothing without snow, whose fingerprints stay as they were."""
    return () if temperature is None else (temperature, time_text(start))


def _finish(batches, dataset):
    path = batches.output_file(NETCDF)
    if path is not None:
        write_netcdf(dataset, path)
    return EnsembleRun(dataset, batches.failures, batches.computed,
                       batches.reused, batches.recomputed)


def parameter_ensemble(parameter_sets, precipitation, evaporation=None,
                       observed=None, score=DEFAULT_OBJECTIVE, threshold=0.5,
                       warmup=None, period=None,
                       catchment=None, batch_size=None, output=None,
                       client=None, scheduler=None, workers=None,
                       progress=True, start=None, snow=False,
                       temperature=None):
    """Runs and scores every parameter set (rows of 14 values in the order
    of the parameter file) on one forcing, keeps the behavioural ones
    (score above threshold) with their discharge, and gives the weighted
    5-95 % prediction bounds of every step. precipitation, evaporation,
    observed: as for tamru.calibrate (a Forcing alone may stand in their
    place).

    snow, temperature: with snow=True the snow routine runs before the
    model, as for tamru.simulate: every set is then a row of the 21 values
    of a parameter file with snow, and temperature the air temperature
    (°C) of every step (by default the temperature column of a Forcing
    given alone).

    score: a score of tamru.scores that grows with the fit (nse, kge,
    kge_prime, or one of them on transformed flows, e.g. nse_log).
    warmup, period: the scored steps, as for tamru.scores (dates when the
    series are on an index of times or start is given). batch_size:
    runs per task (default: default_batch_size). output: a results folder
    (each batch saved as it arrives, ensemble.nc at the end; a run started
    again over it computes only the missing batches); None keeps
    everything in memory. client, scheduler, workers, progress: as for
    regional. start: the time of the first step, if known (series on a
    pandas index of times give it too), for a time axis of dates.
    """
    refuse_unwritable_folder("output", output)
    check_likelihood(score)
    check_threshold(threshold)
    air = snow_temperature(snow, temperature, precipitation, evaporation)
    (p, e, o), index = forcing_arrays(precipitation, evaporation, observed)
    sets = np.array(parameter_sets, dtype=float).reshape(-1, len(
        run_file_names(snow)))
    _tamru.check_parameter_sets(sets[:, :len(FILE_NAMES)])
    if start is None:
        start = first_time(index)
    _tamru.check_forcing(p, e, time_text(start))
    air = _checked_air(sets, p, e, catchment, time_text(start), air) \
        if snow else None
    scored = choose_period(o, warmup, period, start)
    size = runs_per_task(batch_size, len(o))
    workers = counts.workers(workers)
    options = {"run": "parameter ensemble", "score": score,
               "threshold": threshold, "period": list(scored),
               "batch_size": size,
               "inputs": {"forcing": fingerprint(p, e, o, *_snow_inputs(
                                        air, start)),
                          "catchment": _catchment_fingerprint(catchment),
                          "parameter sets": fingerprint(sets)}}
    forcing = SharedForcing(p, e, o, catchment, scored, time_text(start),
                            air)
    batches = Batches(len(sets), size, len(o), options, output)
    batches.run(lambda shared, first, stop: (
                    run_parameter_batch,
                    (shared, sets[first:stop], score, threshold)),
                lambda dask_client: dask_client.scatter(
                    forcing, broadcast=True, hash=False),
                client, scheduler, workers, progress)
    columns = batches.score_columns()
    parts = batches.parts()
    behavioural = np.concatenate(
        [arrays["behavioural"] + first for first, _, arrays in parts]
        + [np.zeros(0, int)])
    discharge = np.concatenate([arrays["discharge"] for _, _, arrays in parts]
                               + [np.zeros((0, len(o)))])
    weights = glue_weights(columns[score][behavioural], threshold) \
        if len(behavioural) else np.zeros(0)
    return _finish(batches, parameter_ensemble_dataset(
        sets, columns, behavioural, discharge, weights, forcing, start, score,
        threshold, batches.failures))


def forcing_ensemble(parameters, precipitation, evaporation, observed=None,
                     members=None, warmup=None, period=None, catchment=None,
                     batch_size=None, output=None, client=None,
                     scheduler=None, workers=None, progress=True, start=None,
                     snow=False, temperature=None):
    """Runs one parameter set on every forcing member (rows of
    precipitation and evaporation) and gives the ensemble of hydrographs
    and the 5, 50 and 95 % quantiles of every step, each member counting
    alike. observed: the discharge to score every member against (NaN
    where missing); members: their names; start: the time of the first
    step, if known (a pandas index of times of observed gives it too).
    snow, temperature: with snow=True the snow routine runs before the
    model, parameters are the 21 values of a parameter file with snow, and
    temperature holds every member's air temperature (°C), a row each.
    Other arguments as for parameter_ensemble.
    """
    refuse_unwritable_folder("output", output)
    parameters = _run_set(parameters, snow)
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
        "member %d" % k for k in range(1, len(p) + 1)]
    if start is None:
        start = first_time(pandas_index(observed))
    air = _member_air(snow, temperature, len(p))
    for name, member_p, member_e, member_air in zip(names, p, e, air):
        try:
            _tamru.check_forcing(member_p, member_e)
            if snow:
                check_sets(np.array([parameters]), member_p, member_e,
                           catchment, time_text(start), member_air)
        except ValueError as error:
            raise ValueError("%s: %s" % (name, error)) from None
    scored = choose_period(steps, warmup, period, start)
    size = runs_per_task(batch_size, steps)
    workers = counts.workers(workers)
    air = np.array(air, dtype=float) if snow else None
    options = {"run": "forcing ensemble", "period": list(scored),
               "batch_size": size, "members": names,
               "inputs": {"forcing": fingerprint(p, e, o, *_snow_inputs(
                                        air, start)),
                          "catchment": _catchment_fingerprint(catchment),
                          "parameters": fingerprint(parameters)}}
    batches = Batches(len(p), size, steps, options, output)
    batches.run(lambda shared, first, stop: (
                    run_forcing_batch, (shared, p[first:stop], e[first:stop],
                                        None if air is None
                                        else air[first:stop])),
                lambda dask_client: dask_client.scatter(
                    SharedSet(parameters, o, catchment, scored,
                              time_text(start)),
                    broadcast=True, hash=False),
                client, scheduler, workers, progress)
    return _finish(batches, forcing_ensemble_dataset(
        parameters, batches.score_columns(),
        batches.gathered("discharge", np.nan, (steps,)), names, p, o,
        scored, start, batches.failures))


def _run_set(parameters, snow):
    """The one set of a forcing ensemble as a tuple of floats: the model's
    14 values, with snow then the snow routine's 7, checked by the
    library."""
    if snow:
        model, snow_values = with_snow(parameters)
    else:
        model, snow_values = Parameters.coerce(parameters), ()
    _tamru.check_parameters(tuple(model))
    return tuple(model) + tuple(snow_values)


def _member_air(snow, temperature, members):
    """Every member's air temperature with snow, as float64 arrays (None
    for a member without one, which the library then refuses); Nones
    without snow, when temperature given is a TypeError."""
    snow_temperature(snow, temperature, None, None)
    if not snow:
        return [None] * members
    if temperature is None:
        return [None] * members
    if len(temperature) != members:
        raise ValueError("the temperature has %d rows for %d members"
                         % (len(temperature), members))
    return [None if row is None else as_series(TEMPERATURE, row)
            for row in temperature]
