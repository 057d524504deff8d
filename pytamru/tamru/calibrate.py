"""Automatic calibration: the search of ``tamru-fit calibrate`` for the
parameters that optimise an objective over a period, run by the C++
library on every core.

>>> result = tamru.calibrate(forcing.precipitation, forcing.evaporation,
...                          forcing.observed, budget=2000, progress=False)
>>> result.objective, round(result.value, 3), result.evaluations
('kge', 0.754, 1991)
>>> result.parameters.write("var-calibrated.txt")

The same seed gives the same parameters and trace whatever the number of
threads. Ctrl-C (KeyboardInterrupt) or SIGTERM stops the search after its
current batch and returns the best parameters found so far, marked
interrupted.
"""

import collections.abc
import contextlib
import dataclasses
import os
import signal
import threading
import typing
import warnings

import numpy

from . import _tamru, counts
from .forcing import TEMPERATURE
from .parameters import (FILE_NAMES, PARAMETER_NAMES, SNOW_FILE_NAMES,
                         SNOW_PARAMETER_NAMES, Parameters, parameter_index,
                         real_number, run_file_names, run_parameter_names)
from .periods import (choose_period, first_time_text, period_times,
                      validation_period, zero_based)
from .scores import ScoreReport, objective_key
from .safe_write import write_text
from .simulate import (as_series, catchment_value, forcing_arrays,
                       snow_temperature, with_index)

OBJECTIVES = tuple(_tamru.objective_names())
METHODS = tuple(_tamru.method_names())
# An unusable bounds file (a ValueError), e.g. "bounds.txt: line 3: the lower
# bound of freeWaterCapacity is above its upper bound".
BoundsError = _tamru.BoundsError
DEFAULT_OBJECTIVE = _tamru.default_objective
DEFAULT_METHOD = _tamru.default_method
DEFAULT_BUDGET = _tamru.default_budget


def _range(name, value):
    """(lower, upper) of one parameter from a fixed number or a pair."""
    if isinstance(value, collections.abc.Sequence) and not isinstance(
            value, str):
        if len(value) != 2:
            raise ValueError(f"the bounds of {name} need (lower, upper) or "
                             f"one fixed number, not {value!r}")
        lower, upper = (real_number(f"a bound of {name}", v) for v in value)
    else:
        lower = upper = real_number(f"the bound of {name}", value)
    # Checked with every other bound by the library, as tamru-fit checks
    # them: a box within the parameter's domain.
    return lower, upper


def _bound_index(name):
    """The position of a parameter, the model's or the snow routine's, given
    by its Python name, in the order of a parameter file with snow."""
    if name in SNOW_PARAMETER_NAMES:
        return len(PARAMETER_NAMES) + SNOW_PARAMETER_NAMES.index(name)
    return parameter_index(name)


def _all_ranges(bounds):
    """(lower, upper) of every parameter, the model's then the snow
    routine's, from bounds as bounds_ranges takes them."""
    if bounds is None:
        return _tamru.default_bounds(snow=True)
    if isinstance(bounds, (str, os.PathLike)):
        return _tamru.read_bounds_file(os.fspath(bounds))
    if not isinstance(bounds, collections.abc.Mapping):
        raise TypeError("bounds must be a dict by parameter name or the path "
                        f"of a bounds file, not {bounds!r}")
    ranges = _tamru.default_bounds(snow=True)
    for name, value in bounds.items():
        ranges[_bound_index(name)] = _range(name, value)
    _tamru.check_bounds(ranges)
    return ranges


def bounds_ranges(bounds=None, snow=False, job="calibration"):
    """(lower, upper) of all 14 parameters, in file order; with snow, of
    the 21 of a run with snow (the snow routine's after the model's).
    Without snow, bounds that change a snow parameter's range are a
    RequestError naming it, as tamru-fit refuses them for the job.

    bounds: None for the defaults; a path to a bounds file (lines such as
    ``upperTensionCapacity 10 40`` or ``initialMoistureRatio 0.6``); or a
    dict that changes the defaults by Python name, to a (lower, upper) pair
    or a fixed number:

    >>> ranges = bounds_ranges({"upper_tension_capacity": (10, 40),
    ...                         "initial_moisture_ratio": 0.5})
    >>> ranges[1], ranges[2]
    ((0.5, 0.5), (10.0, 40.0))
    """
    return run_ranges(_all_ranges(bounds), snow, job)


def run_ranges(ranges, snow, job):
    """Of every parameter's ranges (the model's then the snow routine's),
    those of a run with or without snow; without it, ranges that change a
    snow parameter are a RequestError naming it for the job."""
    if not snow:
        _tamru.check_no_snow_bounds(ranges, job)
    return ranges[:len(run_file_names(snow))]


def default_bounds(snow=False):
    """The default bounds by Python name: (lower, upper) pairs; with snow,
    the snow routine's too.

    >>> default_bounds()["upper_tension_capacity"]
    (5.0, 50.0)
    """
    return dict(zip(run_parameter_names(snow), bounds_ranges(snow=snow)))


@dataclasses.dataclass(frozen=True, eq=False)
class CalibrationResult:
    """What a calibration found.

    parameters: the best Parameters; value: its objective as users read it
    (NSE, KGE, KGE', log-NSE, or RMSE in m³/s); scores: every score of the
    best parameters over the period (a ScoreReport); validation: the same
    over the validation period, None without one; simulated: their
    discharge at every
    step (a pandas Series on the input's index when the input had one);
    evaluations: model runs made; stop_reason: why the search ended;
    interrupted: True when Ctrl-C or SIGTERM ended it (the parameters are
    the best found so far); trace: a numpy structured array with one row
    per evaluation, fields evaluation, value, best (the best value so far)
    and one per free parameter (``pandas.DataFrame(result.trace)`` makes a
    table of it); period: the calibration steps (first, last), counted
    from 1, both included; period_times: the times of its first and last
    step (pandas.Timestamp) when the input has dates, else None; bounds:
    the (lower, upper) of every parameter by name (with snow, the snow
    routine's too); method: the search;
    at_bounds: the searched parameters the best set left within 1 % of
    their range's width from a bound, as parameters_at_bounds lists them;
    snow: with snow, the best snow parameters (7 numbers in
    SNOW_PARAMETER_TABLE's order), else None.
    """

    parameters: Parameters
    value: float
    objective: str
    scores: ScoreReport
    validation: typing.Optional[ScoreReport]
    simulated: typing.Any
    evaluations: int
    stop_reason: str
    interrupted: bool
    trace: numpy.ndarray
    period: typing.Tuple[int, int]
    period_times: typing.Any
    bounds: typing.Dict[str, typing.Tuple[float, float]]
    method: str
    seed: int
    threads: int
    at_bounds: tuple = ()
    snow: typing.Optional[typing.Tuple[float, ...]] = None

    def write_parameters(self, path):
        """Writes the best parameters as tamru-fit calibrate writes its
        parameter file (with snow, the snow routine's after the model's),
        whole or not at all (see tamru.safe_write)."""
        write_text(path, _tamru.format_parameters(
            list(self.parameters) + list(self.snow or ())))

    def __str__(self):
        first, last = self.period
        lines = [f"{self.method} on {self.objective}, seed {self.seed}: "
                 f"{self.evaluations} evaluations on {self.threads} threads "
                 f"over steps {first} to {last}; stopped: "
                 f"{self.stop_reason}",
                 f"best {self.objective} {self.value!r}; parameters"
                 f"{' found so far' if self.interrupted else ''}:"]
        for name, value in zip(PARAMETER_NAMES, self.parameters):
            lower, upper = self.bounds[name]
            span = "fixed" if lower == upper else f"[{lower!r}, {upper!r}]"
            lines.append(f"  {name:<26} {value!r:<24} {span}")
        lines.append(str(self.scores))
        if self.validation is not None:
            lines.append(str(self.validation))
        return "\n".join(lines)


@contextlib.contextmanager
def _progress_hook(progress, budget, title):
    """The hook called after every batch with (evaluations, best score)."""
    if progress is True:
        from tqdm import tqdm

        with tqdm(total=budget, desc=title, unit="run") as bar:
            def show(evaluations, best):
                bar.set_postfix_str(f"best {best:.6g}", refresh=False)
                bar.update(evaluations - bar.n)

            yield show
    elif progress is False or progress is None:
        yield None
    elif callable(progress):
        yield progress
    else:
        raise TypeError("progress must be True, False or a function of "
                        f"(evaluations, best), not {progress!r}")


def _trace(raw, free):
    """The trace as a structured array, one field per free parameter,
    named as in files."""
    names = [(FILE_NAMES + SNOW_FILE_NAMES)[k] for k in free]
    trace = numpy.empty(len(raw["evaluation"]),
                        [("evaluation", "u8"), ("value", "f8"),
                         ("best", "f8")] + [(name, "f8") for name in names])
    for field in ("evaluation", "value", "best"):
        trace[field] = raw[field]
    for column, name in enumerate(names):
        trace[name] = raw["points"][:, column]
    return trace


@contextlib.contextmanager
def _sigterm_as_interrupt():
    """SIGTERM stops the search as Ctrl-C does, keeping the best found,
    while it runs (when the signal is this thread's to handle and nobody
    else handles it)."""
    if (threading.current_thread() is not threading.main_thread()
            or signal.getsignal(signal.SIGTERM) is not signal.SIG_DFL):
        yield
        return

    def interrupt(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, interrupt)
    try:
        yield
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_DFL)


def search_method(method, algorithm=None):
    """The method's name; `algorithm` is its older name, taken with a
    DeprecationWarning."""
    if algorithm is None:
        return str(method)
    warnings.warn("algorithm= is now method=", DeprecationWarning,
                  stacklevel=3)
    if method not in (DEFAULT_METHOD, algorithm):
        raise TypeError("give the search as method=, not both method= "
                        "and algorithm=")
    return str(algorithm)


def calibrate(precipitation, evaporation=None, observed=None, bounds=None,
              objective=DEFAULT_OBJECTIVE, method=DEFAULT_METHOD, seed=1,
              threads=None,
              budget=DEFAULT_BUDGET, warmup=None, period=None, catchment=None,
              progress=True, algorithm=None, validation=None, snow=False,
              temperature=None):
    """Searches the parameters that optimise objective over the period.

    precipitation, evaporation (mm a step) and observed discharge (m³/s):
    array-likes of one length, or a Forcing alone in their place;
    observations that are negative or NaN are missing, but precipitation
    and evaporation need a finite value, zero or more, at every step.
    pandas series on an index of times (or a dated Forcing) date the
    steps: periods may then be written as dates, and the result's
    simulated discharge keeps that index. bounds: see bounds_ranges (by
    default the documented ranges, with the initial moisture ratio fixed
    at 0.6).
    objective: one of OBJECTIVES. method: one of METHODS ("sceua", "dds",
    pagmo2's "cmaes", "sade", "pso"). seed: the same seed gives the same
    result whatever threads says (None: one per core). budget: model runs
    at most. warmup, period: the calibration steps, as for tamru.scores,
    e.g. period=(8761, 17520), "8761:17520" or "2022-01-01/2022-12-31".
    validation: a period the best parameters are scored over too, in the
    same forms (None: none).
    catchment: a Catchment, the built-in one by default. progress: True
    for a progress bar on standard error, False for none, or a function
    called with (evaluations, best score so far) after every batch.

    snow, temperature: with snow=True the snow routine runs before the
    model, as tamru-fit calibrate --snow runs it, on the air temperature
    (°C) of every step (by default the temperature column of a Forcing
    given alone), and its 7 parameters are searched too (result.snow),
    within their default bounds unless bounds names them (by Python name,
    or a bounds file's lines); bounds that name them without snow are a
    RequestError, as tamru-fit refuses them.

    Returns a CalibrationResult. A KeyboardInterrupt (Ctrl-C) or SIGTERM
    stops the search and returns the best found so far with
    interrupted=True.

    >>> dated = tamru.read_forcing("examples/data.txt", start="2021-06-01")
    >>> result = tamru.calibrate(dated, period="2021-06-22/2021-07-12",
    ...                          budget=300, progress=False)
    >>> result.period, [str(time) for time in result.period_times]
    ((505, 1008), ['2021-06-22 00:00:00', '2021-07-12 23:00:00'])
    """
    method = search_method(method, algorithm)
    air = snow_temperature(snow, temperature, precipitation, evaporation)
    (p, e, o), index = forcing_arrays(precipitation, evaporation, observed)
    if air is not None:
        air = as_series(TEMPERATURE, air)
    ranges = bounds_ranges(bounds, snow)
    series = o if index is None else index
    chosen = choose_period(series, warmup, period)
    validated = validation_period(series, validation)
    objective = objective_key(str(objective).lower())
    settings = dict(seed=counts.seed(seed),
                    threads=counts.threads(threads) or 0,
                    budget=counts.budget(budget))
    with _progress_hook(progress, settings["budget"],
                        f"{method} {objective}") as hook, \
            _sigterm_as_interrupt():
        raw = _tamru.calibrate(p, e, o, ranges, *zero_based(chosen),
                               None if validated is None
                               else zero_based(validated),
                               objective, method, **settings,
                               catchment=catchment_value(catchment),
                               start=first_time_text(index), progress=hook,
                               snow=bool(snow), temperature=air)
    if raw["parameters"] is None:
        raise KeyboardInterrupt
    if not raw["defined"]:
        raise ValueError(f"no parameter set gave a defined {objective}")
    return CalibrationResult(
        parameters=Parameters(raw["parameters"][:len(PARAMETER_NAMES)]),
        snow=(tuple(raw["parameters"][len(PARAMETER_NAMES):]) if snow
              else None),
        value=raw["value"],
        objective=objective,
        scores=ScoreReport(raw["calibration"], chosen, index),
        validation=(None if validated is None
                    else ScoreReport(raw["validation"], validated, index)),
        simulated=with_index(raw["simulated"], index, "discharge"),
        evaluations=raw["evaluations"], stop_reason=raw["stop_reason"],
        interrupted=raw["interrupted"],
        trace=_trace(raw["trace"], raw["free"]),
        period=chosen, period_times=period_times(chosen, index),
        bounds=dict(zip(run_parameter_names(snow), ranges)),
        method=method, seed=settings["seed"], threads=raw["threads"],
        at_bounds=tuple(raw["at_bounds"]))
