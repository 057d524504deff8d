"""Calibration of many catchments: one Dask task per (catchment, seed), the
search's own threads inside it, so that a task runs for seconds and the
engine's cost per task stays negligible.

A catchments folder holds one folder per catchment:

    CATCHMENTS/upper-vale/data.txt        forcing and observed discharge
                                          (or another file, forcing=)
    CATCHMENTS/upper-vale/bounds.txt      optional: the search's bounds
    CATCHMENTS/upper-vale/catchment.txt   optional: area and unit hydrograph
    CATCHMENTS/upper-vale/var.txt         optional: parameters to compare with

Each catchment is calibrated over a calibration period and the calibrated
parameters are scored over a validation period (split-sample test). By
default both follow the warm-up (a year of hourly steps, or half of a
series shorter than two years): the first half of the remaining steps
calibrates, the second half validates.

Every task file records the fingerprint of what made it: the run's
options, what its catchment folder held (forcing, catchment, bounds,
parameters) and the periods, its catchment and seed, and the program's
version; a run started again over the results calibrates again a task
whose file was made by anything else or changed since (see results.py).
The results folder may not lie inside the catchments folder.

>>> run = regional("catchments", output="regional-results", seeds=2,
...                budget=300, client=client, progress=False)
>>> run.summary[["catchment", "seed"]]
  catchment  seed
0     upper     1
1     upper     2
2      vale     1
3      vale     2
"""

import dataclasses
import os
import warnings

import numpy as np
import pandas as pd
import xarray as xr

from .. import _tamru, counts
from ..calibrate import (DEFAULT_BUDGET, DEFAULT_METHOD, DEFAULT_OBJECTIVE,
                         bounds_ranges, calibrate, search_method)
from ..folder import FOLDER_FILE_NAMES, folder_files
from ..forcing import read_forcing
from ..parameters import (Parameters, read_with_snow, run_file_names,
                          run_parameter_names)
from ..safe_write import refuse_same_file, refuse_unwritable_folder
from ..periods import (period_text, split_sample_periods, start_text,
                       warmup_text)
from ..scores import HEADLINE_SCORES, score_attributes, score_row, scores
from ..simulate import Catchment, simulate
from .results import (Failure, ResultsFolder, fingerprint,
                      parameter_coordinates, parameter_value_attributes,
                      refuse_nested_folders, write_netcdf, write_table)
from .runner import TaskStream, connect, timed, worker_threads

PRIOR = FOLDER_FILE_NAMES["parameters"]
FORCING = FOLDER_FILE_NAMES["forcing"]
PERIODS = ("calibration", "validation")
NETCDF = "regional.nc"
SUMMARY = "regional.csv"


@dataclasses.dataclass(frozen=True)
class RegionalSettings:
    """What every calibration of a run shares. The warm-up and the periods
    are given in any form tamru.scores takes and kept as the library's
    texts of them ("8761:17520", "2022-01-01/2022-12-31", "P1Y"); None
    takes the default split."""

    objective: str = DEFAULT_OBJECTIVE
    method: str = DEFAULT_METHOD
    budget: int = DEFAULT_BUDGET
    warmup: str | None = None
    period: str | None = None
    validation: str | None = None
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
        for field in ("period", "validation"):
            object.__setattr__(self, field,
                               period_text(getattr(self, field)) or None)

    def periods(self, series):
        """The calibration and validation periods, (first, last) counted
        from 1, of a series (its index dates it), by the library's split;
        ValueError when one does not fit in it."""
        calibration, validation = split_sample_periods(
            series, self.warmup, self.period, self.validation)
        return {"calibration": calibration, "validation": validation}


@dataclasses.dataclass(frozen=True)
class CatchmentInput:
    """One catchment as its tasks need it. bounds: (lower, upper) of every
    parameter; catchment: None for the built-in one; prior: the parameters
    of its var.txt (with snow, the 21 numbers of a file with snow), or
    None; temperature: the air temperature of every step with snow, else
    None."""

    name: str
    precipitation: np.ndarray
    evaporation: np.ndarray
    observed: np.ndarray
    bounds: tuple
    catchment: Catchment | None
    prior: Parameters | None
    periods: dict
    start: str | None = None
    temperature: np.ndarray | None = None

    def fingerprint(self):
        """What the catchment's results depend on, as one hash."""
        catchment = self.catchment or Catchment.built_in()
        # A run without snow keeps the hash it always had.
        snow = () if self.temperature is None else (self.temperature,)
        return fingerprint(self.precipitation, self.evaporation,
                           self.observed, self.bounds, catchment.area,
                           catchment.unit_hydrograph, self.prior,
                           [self.periods[period] for period in PERIODS],
                           *snow)


@dataclasses.dataclass
class RegionalRun:
    """What a regional run gives: the dataset written to regional.nc, the
    table written to regional.csv, the failures, and how many calibrations
    ran now, how many were found done in the output folder, and how many of
    those that ran had a task file there that was not trusted (made by
    other options or data, or changed)."""

    dataset: xr.Dataset
    summary: pd.DataFrame
    failures: list
    computed: int
    reused: int
    recomputed: int = 0


def catchment_folders(folder):
    """The catchment folders of `folder`, by name, hidden ones left out."""
    paths = (os.path.join(folder, name) for name in sorted(os.listdir(folder))
             if not name.startswith("."))
    return [path for path in paths if os.path.isdir(path)]


def checked_catchment_folders(folder, output):
    """The catchment folders of `folder`, once the results folder `output`
    is found writable and apart from it (neither the same folder nor one
    inside the other)."""
    refuse_unwritable_folder("output", output)
    refuse_same_file({"the results folder": output},
                     {"the catchments folder": folder})
    refuse_nested_folders(output, "the catchments folder", folder)
    return catchment_folders(folder)


def read_if_there(folder, name, read):
    """read(path) of the file `name` of folder, None without one."""
    path = os.path.join(folder, name)
    return read(path) if os.path.exists(path) else None


def check_searches(folders, settings):
    """Refuses, as tamru-fit does, a method and budget that the search of
    some catchment would refuse (too small a budget for the parameters its
    bounds leave free): before any result is written or cluster started.
    A bounds file that cannot be read is left to its catchment's failure."""
    for folder in folders:
        try:
            bounds = bounds_ranges(
                _tamru.folder_files(os.fspath(folder))["bounds"],
                settings.snow)
        except (ValueError, OSError):
            continue
        _tamru.check_search(settings.method, settings.budget, bounds)


def load_catchment(folder, settings):
    """The input of a catchment folder; ValueError or OSError, in the
    reader's words, when a file of it is unusable."""
    # The folder's files as every door reads them.
    files = folder_files(folder,
                         forcing=os.path.join(folder, settings.forcing))
    forcing = read_forcing(files["forcing"], start=settings.start,
                           columns=settings.columns, pet=settings.pet,
                           latitude=settings.latitude,
                           longitude=settings.longitude,
                           utc_offset=settings.utc_offset)
    _tamru.check_forcing(forcing.precipitation, forcing.evaporation,
                         _iso(forcing.start))
    temperature = snow_air(forcing) if settings.snow else None
    return CatchmentInput(
        name=os.path.basename(folder), precipitation=forcing.precipitation,
        evaporation=forcing.evaporation, observed=forcing.observed,
        bounds=tuple(bounds_ranges(files["bounds"], settings.snow)),
        catchment=(Catchment.read(files["catchment"]) if files["catchment"]
                   else None),
        prior=read_if_there(folder, PRIOR,
                            read_with_snow if settings.snow else Parameters.read),
        periods=settings.periods(forcing),
        start=_iso(forcing.start), temperature=temperature)


def snow_air(forcing):
    """The forcing's air temperature for a run with snow, checked by the
    library as every door checks it (a missing column, a missing or
    impossible temperature named by its step and time)."""
    temperature = (np.empty(0) if forcing.temperature is None
                   else np.asarray(forcing.temperature, dtype=np.float64))
    _tamru.check_air_temperatures(temperature, len(forcing.precipitation),
                                  "the snow routine", _iso(forcing.start))
    return temperature



def _iso(time):
    """ISO 8601 text of the first step's time, or None without dates."""
    return None if time is None else pd.Timestamp(time).isoformat()


def _scores_over_periods(data, simulated):
    return {period: scores(data.observed, simulated,
                           period=data.periods[period]).as_dict()
            for period in PERIODS}


def calibrate_catchment(data, seed, settings, threads=None):
    """One task: the calibration of one catchment from one seed, and every
    score of its result (and of the catchment's own parameters, if any)
    over both periods, as plain values. threads: of the search (None: the
    worker's share of its threads); the result is the same whatever they
    are."""
    def work():
        result = calibrate(
            data.precipitation, data.evaporation, data.observed,
            bounds=dict(zip(run_parameter_names(settings.snow),
                            data.bounds)),
            objective=settings.objective, method=settings.method,
            seed=seed, threads=threads or worker_threads(),
            budget=settings.budget,
            period=data.periods["calibration"],
            validation=data.periods["validation"], catchment=data.catchment,
            progress=False, snow=settings.snow, temperature=data.temperature)
        prior = None
        if data.prior is not None:
            prior = _scores_over_periods(data, simulate(
                data.prior, data.precipitation, data.evaporation,
                data.catchment, snow=settings.snow,
                temperature=data.temperature))
        return {"catchment": data.name, "seed": seed,
                "inputs": data.fingerprint(),
                "steps": len(data.observed), "start": data.start,
                "area": (data.catchment or Catchment.built_in()).area,
                "periods": {period: list(data.periods[period])
                            for period in PERIODS},
                "parameters": list(result.parameters) + list(result.snow
                                                             or ()),
                "at_bounds": [row["index"] for row in result.at_bounds],
                "value": result.value,
                "evaluations": result.evaluations,
                "stop_reason": result.stop_reason,
                "scores": {"calibration": result.scores.as_dict(),
                           "validation": result.validation.as_dict()},
                "prior": prior}
    return timed(work)


def task_name(catchment, seed):
    return "%s.seed-%d" % (catchment, seed)


def regional(folder, output="regional-results", seeds=1,
             objective=DEFAULT_OBJECTIVE, method=DEFAULT_METHOD,
             budget=DEFAULT_BUDGET, warmup=None, period=None,
             validation=None, forcing=FORCING, start=None, columns=None,
             client=None, scheduler=None, workers=None, progress=True,
             threads=None, algorithm=None, calibration=None, snow=False,
             pet=None, latitude=None, longitude=None, utc_offset=None):
    """Calibrates every catchment folder of `folder` from seeds 1 to
    `seeds`, one Dask task each, and writes regional.nc and regional.csv
    to `output`.

    objective, method, budget, threads (of each search; None: its worker's
    share): as for tamru.calibrate. warmup, period, validation: the
    warm-up before the calibration period, that period and the validation
    period, as for tamru.calibrate: steps (first, last) counted from 1,
    both included, "8761:17520", or on dated forcing
    "2022-01-01/2022-12-31" (a catchment whose forcing has no dates cannot
    take a period of dates, and fails). By default the steps after the
    warm-up are split in two halves. forcing: the name of every
    catchment's forcing file, data.txt or a dated CSV or NetCDF file;
    start, columns: as for tamru.read_forcing (start dates data.txt's
    steps). client: a Dask client to run on; scheduler: the address of a
    running scheduler; neither: a local cluster of `workers` processes
    (default: one per core) for the length of the run. progress: a
    progress bar on standard error. algorithm, calibration: the older
    names of method and period. snow: the snow routine runs before the
    model on every catchment's air temperature (the forcing's temperature
    column), as for tamru.calibrate, and the results hold its 7 parameters
    after the model's. pet, latitude, longitude, utc_offset: every
    catchment's evaporation computed from its air temperature, as for
    tamru.read_forcing (a catchment whose forcing the library refuses
    then fails).

    Each result is saved in output/tasks as it arrives; a run started again
    over the same output (with the same options) computes only the
    calibrations missing there, or whose catchment's files changed. A
    catchment whose files are unusable, or a calibration that fails, is
    left out and listed in the failures of the RegionalRun returned (and
    in regional.csv).
    """
    settings = RegionalSettings(objective, search_method(method, algorithm),
                                counts.budget(budget), warmup,
                                calibration_period(period, calibration),
                                validation, forcing, start_text(start),
                                columns, bool(snow), pet, latitude,
                                longitude, utc_offset)
    # The texts are read for each catchment's series; what no series takes
    # is refused before any catchment is read or cluster started.
    _tamru.check_start_time(settings.start)
    _tamru.check_period_texts(settings.warmup or "",
                              settings.period or "",
                              settings.validation or "")
    seeds = range(1, counts.seeds(seeds) + 1)
    workers = counts.workers(workers)
    threads = None if threads is None else counts.threads(threads)
    folders = checked_catchment_folders(folder, output)
    check_searches(folders, settings)
    results = ResultsFolder(output, {"run": "regional",
                                     **dataclasses.asdict(settings)})
    failures = []
    todo, records, inputs = _what_is_done(
        folders, seeds, settings, results, failures)
    reused = len(records)
    if any(todo.values()):
        with connect(client, scheduler, workers) as dask_client:
            records += _calibrate_all(dask_client, todo, (settings, threads),
                                      results, failures, progress)
    dataset, summary = _write_results(results, inputs, records, seeds,
                                      settings, failures)
    return RegionalRun(dataset, summary, failures,
                       computed=len(records) - reused, reused=reused,
                       recomputed=results.recomputed)


def calibration_period(period, calibration):
    """The calibration period given as period=, or as calibration=, its
    older name, with a DeprecationWarning."""
    if calibration is None:
        return period
    warnings.warn("calibration= is now period=", DeprecationWarning,
                  stacklevel=3)
    if period is not None and period != calibration:
        raise TypeError("give the calibration period as period=, not both "
                        "period= and calibration=")
    return calibration


def _write_results(results, inputs, records, seeds, settings, failures):
    """Records the inputs' fingerprints in run.json, and writes
    regional.nc and regional.csv of the records (sorted by catchment and
    seed, in place); their dataset and table."""
    results.record_inputs(inputs)
    records.sort(key=lambda record: (record["catchment"], record["seed"]))
    dataset = regional_dataset(records, seeds, settings, failures)
    summary = summary_table(records, failures, settings.snow)
    write_netcdf(dataset, results.file(NETCDF))
    write_table(summary, results.file(SUMMARY))
    return dataset, summary


def _say_overlap(name, periods):
    """Says, as tamru-fit's report says it, when a catchment's validation
    period shares steps with its calibration period."""
    note = _tamru.validation_overlap_line(periods["calibration"],
                                          periods["validation"])
    if note:
        warnings.warn("%s: %s" % (name, note.strip()), stacklevel=3)


def _what_is_done(folders, seeds, settings, results, failures):
    """The seeds still to run of every usable catchment folder (path ->
    seeds), the records found done and made from its present files, and
    every usable catchment's fingerprint by name. A catchment is read here
    to take its fingerprint and let go again, so that the client holds only
    the catchments in flight later."""
    saved = results.finished()
    todo, records, inputs = {}, [], {}
    for path in folders:
        name = os.path.basename(path)
        try:
            data = load_catchment(path, settings)
        except (ValueError, OSError) as error:
            failures.append(Failure(name, str(error)))
            continue
        _say_overlap(name, data.periods)
        inputs[name] = data.fingerprint()
        todo[path] = []
        for seed in seeds:
            record = (results.load_record(task_name(name, seed),
                                          inputs=inputs[name])
                      if task_name(name, seed) in saved else None)
            if record is not None:
                records.append(record)
            else:
                todo[path].append(seed)
    return todo, records, inputs


def _calibrate_all(client, todo, how, results, failures, progress):
    """Runs the calibrations of `todo` (catchment folder -> seeds), each
    as `how` (settings, threads) says, and returns their records, saving
    each as it arrives."""
    settings, threads = how
    stream = TaskStream(client, sum(map(len, todo.values())), progress,
                        label="calibrations")
    records = []

    def jobs():
        # A catchment is read when its first calibration is sent, so that
        # the client holds only the catchments in flight.
        for path, seeds in todo.items():
            if not seeds:
                continue
            try:
                data = load_catchment(path, settings)
            except (ValueError, OSError) as error:
                failures.append(Failure(os.path.basename(path),
                                        str(error)))
                stream.drop(len(seeds))
                continue
            for seed in seeds:
                yield (data.name, seed), calibrate_catchment, (
                    data, seed, settings, threads)

    def save(key, record):
        results.save_record(task_name(*key), record, inputs=record["inputs"])
        records.append(record)

    def fail(key, message):
        name, seed = key
        failures.append(Failure(name, message, seed))

    stream.run(jobs(), save, fail)
    return records


def _by_catchment_and_seed(records, names, seeds, value, fill=np.nan,
                           row_shape=()):
    """value(record) of every record at its catchment and seed; `fill`
    where a calibration is missing."""
    table = np.full((len(names), len(seeds), *row_shape), fill,
                    dtype=object if isinstance(fill, str) else float)
    row = {name: k for k, name in enumerate(names)}
    for record in records:
        table[row[record["catchment"]], record["seed"] - 1] = value(record)
    return table


def _score_value(value):
    return np.nan if value is None else value


def _per_catchment(records):
    """The first record of every catchment, by name: what its seeds
    share (area, steps, periods, scores of its own parameters)."""
    first = {}
    for record in records:
        first.setdefault(record["catchment"], record)
    return first


def regional_dataset(records, seeds, settings, failures):
    """The NetCDF dataset of a run: dimensions catchment, seed, parameter
    and period; every score of every calibrated set over both periods."""
    catchments = _per_catchment(records)
    names = sorted(catchments)

    def per_seed(value, fill=np.nan, row_shape=()):
        return _by_catchment_and_seed(records, names, seeds, value, fill,
                                      row_shape)

    def per_period(value):
        return [[value(catchments[name], period) for name in names]
                for period in PERIODS]

    data = {**_search_variables(per_seed, settings),
            **_catchment_variables(catchments, names, per_period)}
    times = _period_times(catchments, names, per_period)
    data.update(times)
    data.update(_score_variables(records, catchments, per_seed, per_period))
    dataset = xr.Dataset(
        data, coords={"catchment": ("catchment", names,
                                    {"long_name": "catchment folder"}),
                      "seed": ("seed", list(seeds),
                               {"long_name": "seed of the search"}),
                      "period": ("period", list(PERIODS),
                                 {"long_name": "scored period"}),
                      **parameter_coordinates(settings.snow)},
        attrs={"Conventions": "CF-1.8",
               "title": "regional calibration of the tamru model",
               "objective": settings.objective,
               "method": settings.method,
               "budget": settings.budget,
               "failed": "; ".join(map(str, failures))})
    dataset["evaluations"].encoding.update(dtype="int64", _FillValue=-1)
    for name in times:
        dataset[name].encoding.update(_time_encoding(catchments, names))
    return dataset


_SEARCH_DIMENSIONS = ("catchment", "seed")


def _search_variables(per_seed, settings):
    """What each calibration found: its parameters, which of them ended at
    a bound, its best value, how long and why it ended."""
    dims = _SEARCH_DIMENSIONS
    objective = settings.objective
    parameters = dict(row_shape=(len(run_file_names(settings.snow)),))
    return {
        "parameter_value": (
            dims + ("parameter",),
            per_seed(lambda r: r["parameters"], **parameters),
            parameter_value_attributes("calibrated parameter value")),
        "at_bound": (
            dims + ("parameter",),
            per_seed(_at_bound_flags, fill=0, **parameters).astype(np.int8),
            {"long_name": "calibrated parameter within 1 % of its range's "
             "width from a bound", "units": "1",
             "flag_values": [0, 1], "flag_meanings": "inside at_bound"}),
        "objective_value": (
            dims, per_seed(lambda r: r["value"]),
            {"long_name": "best %s over the calibration period" % objective,
             "units": score_row(objective)["unit"]}),
        "evaluations": (
            dims, per_seed(lambda r: r["evaluations"]),
            {"long_name": "model runs of the search", "units": "1"}),
        "stop_reason": (
            dims, per_seed(lambda r: r["stop_reason"], ""),
            {"long_name": "why the search ended"}),
        "run_time": (
            dims, per_seed(lambda r: r["finished"] - r["started"]),
            {"long_name": "wall time of the calibration task on its worker",
             "units": "s"}),
    }


def _catchment_variables(catchments, names, per_period):
    """What each catchment's seeds share: its area, its steps and its
    periods."""
    return {
        "area": (("catchment",), [catchments[name]["area"] for name in names],
                 {"long_name": "catchment area", "units": "km2"}),
        "steps": (("catchment",), [catchments[name]["steps"]
                                   for name in names],
                  {"long_name": "hourly steps of the forcing", "units": "1"}),
        "first_step": (("period", "catchment"),
                       per_period(lambda r, p: r["periods"][p][0]),
                       {"long_name": "first step of the period, counted "
                        "from 1", "units": "1"}),
        "last_step": (("period", "catchment"),
                      per_period(lambda r, p: r["periods"][p][1]),
                      {"long_name": "last step of the period, counted "
                       "from 1, included", "units": "1"}),
    }


def _score_variables(records, catchments, per_seed, per_period):
    """Every score of the calibrated sets over both periods, and of each
    catchment's own parameters when some catchment has them."""
    data = {}
    for key in _score_keys(records):
        data[key] = (("period",) + _SEARCH_DIMENSIONS, [
            per_seed(lambda r: _score_value(r["scores"][period][key]))
            for period in PERIODS], score_attributes(key))
    if any(record["prior"] for record in catchments.values()):
        for key in _score_keys(records):
            attributes = score_attributes(key)
            attributes["long_name"] += " of the catchment's own parameters"
            data["prior_" + key] = (("period", "catchment"), per_period(
                lambda r, p: _score_value(r["prior"][p][key]) if r["prior"]
                else np.nan), attributes)
    return data


def _period_times(catchments, names, per_period):
    """The first and last time of each period, when some catchment's
    forcing has dates (NaT for those without)."""
    if not any(catchments[name].get("start") for name in names):
        return {}

    def time(record, period, end):
        if not record.get("start"):
            return np.datetime64("NaT", "ns")
        step = record["periods"][period][end]
        return (pd.Timestamp(record["start"])
                + pd.Timedelta(hours=step - 1)).to_datetime64()

    return {
        "first_time": (("period", "catchment"),
                       per_period(lambda r, p: time(r, p, 0)),
                       {"long_name": "time of the period's first step",
                        "standard_name": "time"}),
        "last_time": (("period", "catchment"),
                      per_period(lambda r, p: time(r, p, 1)),
                      {"long_name": "time of the period's last step",
                       "standard_name": "time"}),
    }


def _time_encoding(catchments, names):
    """CF units of the periods' times: hours since the earliest first
    step, whole hours as integers (-1 where a catchment has no dates)."""
    earliest = min(pd.Timestamp(catchments[name]["start"]) for name in names
                   if catchments[name].get("start"))
    return {"units": "hours since %s" % earliest.isoformat(sep=" "),
            "calendar": "proleptic_gregorian", "dtype": "int64",
            "_FillValue": -1}


def _at_bound_flags(record):
    """1 for each parameter the calibration left at a bound, else 0."""
    flags = [0] * len(record["parameters"])
    for index in record.get("at_bounds", ()):
        flags[index] = 1
    return flags


def _at_bound_names(record):
    return " ".join(run_file_names(snow=True)[index]
                    for index in record.get("at_bounds", ()))


def _score_keys(records):
    return list(records[0]["scores"]["calibration"]) if records else []


def summary_table(records, failures, snow=False):
    """One row per calibration, with the headline scores over both
    periods, the best parameters and those left at a bound, and one row per
    failure with its message."""
    columns = (["catchment", "seed", "objective_value", "evaluations",
                "stop_reason"]
               + ["%s_%s" % (period, key) for period in PERIODS
                  for key in HEADLINE_SCORES]
               + list(run_file_names(snow)) + ["at_bounds", "error"])
    rows = [{"catchment": record["catchment"], "seed": record["seed"],
             "objective_value": record["value"],
             "evaluations": record["evaluations"],
             "stop_reason": record["stop_reason"],
             **{"%s_%s" % (period, key): record["scores"][period][key]
                for period in PERIODS for key in HEADLINE_SCORES},
             **dict(zip(run_file_names(snow), record["parameters"])),
             "at_bounds": _at_bound_names(record)}
            for record in records]
    rows += [{"catchment": failure.what, "seed": failure.seed,
              "error": failure.message} for failure in failures]
    table = pd.DataFrame(rows, columns=columns)
    table["seed"] = table["seed"].astype("Int64")
    table["evaluations"] = table["evaluations"].astype("Int64")
    return table.fillna({"at_bounds": "", "error": ""})
