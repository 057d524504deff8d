"""Which parameters matter: the sensitivity analysis of ``tamru-fit
sensitivity``, Sobol' indices or Morris elementary effects of scores over
the bounds' box, run by the C++ library on every core.

>>> table = tamru.sensitivity(forcing, method="morris", scores="nse",
...                           progress=False)
>>> list(table.columns)
['score', 'window', 'parameter', 'mu', 'mu_star', 'sigma', 'mu_star_conf']

The same seed gives the same table whatever the number of threads, and
the same numbers tamru-fit prints. See docs/sensitivity.md for the
methods, their equations and their defaults.
"""

import collections.abc

from . import _tamru, counts
from .calibrate import DEFAULT_OBJECTIVE, bounds_ranges
from .periods import choose_period, first_time_text, zero_based
from .safe_write import refuse_unwritable, write_text
from .simulate import catchment_value, forcing_arrays

METHOD_TABLE = tuple(_tamru.sensitivity_method_table())
SENSITIVITY_METHODS = tuple(row["key"] for row in METHOD_TABLE)
DEFAULT_SENSITIVITY_METHOD = _tamru.default_sensitivity_method
DEFAULT_SAMPLES = _tamru.default_samples
DEFAULT_TRAJECTORIES = _tamru.default_trajectories
DEFAULT_LEVELS = _tamru.default_levels
BOOTSTRAP_RESAMPLES = _tamru.bootstrap_resamples
CONFIDENCE_LEVEL = _tamru.confidence_level
SECOND_ORDER_COLUMNS = tuple(_tamru.second_order_columns)


def index_columns(method):
    """The index columns of a method (key, long_name, unit; a unit of
    "score" is the analysed score's), from the library's table."""
    for row in METHOD_TABLE:
        if row["key"] == method:
            return row["columns"]
    raise ValueError(f"unknown sensitivity method {method!r}: "
                     f"{', '.join(SENSITIVITY_METHODS)}")


def _score_keys(scores):
    """The scores as the library reads them: "nse,kge"."""
    if isinstance(scores, str):
        return scores
    if isinstance(scores, collections.abc.Iterable):
        return ",".join(str(score) for score in scores)
    raise TypeError(f"scores must be a key or keys of the score table, not "
                    f"{scores!r}")


def _windows_text(windows):
    """A number of steps or an ISO 8601 duration, as text; "" for none."""
    if windows is None:
        return ""
    if isinstance(windows, bool) or not isinstance(windows, (int, str)):
        raise TypeError(f"windows must be a number of steps or an ISO 8601 "
                        f"duration, not {windows!r}")
    return str(windows)


def _levels(value):
    """Morris's levels as a whole number, 0 or more; the library says which
    it takes (an even number, 2 or more)."""
    whole = counts.whole_number("the levels", value)
    if whole < 0:
        raise ValueError(f"the levels must be 0 or more, not {whole}")
    return whole


def _progress_hook(progress, title):
    """The hook called after each slice of runs with (done, total)."""
    if progress is True:
        from tqdm import tqdm

        bar = tqdm(desc=title, unit="run")

        def show(done, total):
            bar.total = total
            bar.update(done - bar.n)
            if done == total:
                bar.close()

        return show
    if progress is False or progress is None:
        return None
    if callable(progress):
        return progress
    raise TypeError("progress must be True, False or a function of "
                    f"(done, total), not {progress!r}")


def _frame(columns, values, keys):
    import pandas

    table = pandas.DataFrame({name: columns[name] for name in keys})
    for key, column in values:
        table[key] = column
    return table


def sensitivity(precipitation, evaporation=None, observed=None, bounds=None,
                method=DEFAULT_SENSITIVITY_METHOD, scores=DEFAULT_OBJECTIVE,
                samples=DEFAULT_SAMPLES, second_order=False,
                trajectories=DEFAULT_TRAJECTORIES, levels=DEFAULT_LEVELS,
                warmup=None, period=None, windows=None, seed=1, threads=None,
                catchment=None, progress=True, table=None):
    """The sensitivity indices of scores to the free parameters of bounds.

    precipitation, evaporation and observed: as for tamru.calibrate (or a
    Forcing alone). bounds: as for tamru.calibrate; a parameter fixed by
    its bounds (one value) is not analysed. method: one of
    SENSITIVITY_METHODS, "sobol" (first-order and total indices, N (k + 2)
    runs for k free parameters, or N (2k + 2) with second_order) or
    "morris" (elementary effects, r (k + 1) runs). scores: a key of the
    score table or several ("nse,kge" or ["nse", "kge"]). samples: N, a
    power of two. trajectories and levels: Morris's r and p (even).
    warmup, period: the analysed steps, as for tamru.calibrate. windows: a
    number of steps or an ISO 8601 duration ("P1M") that cuts the period
    into windows, each with its own indices. seed: the same seed gives the
    same table whatever threads says (None: one per core). progress: True
    for a progress bar, False for none, or a function of (done, total).
    table: a path where the CSV table tamru-fit writes is written too.

    Returns a pandas DataFrame, a row per score, window (its dates on a
    dated forcing, else "FIRST:LAST" in steps from 1) and parameter (its
    file name), with the method's index columns (S1, S1_conf, ST, ST_conf
    or mu, mu_star, sigma, mu_star_conf; NaN where an index cannot be
    estimated). Its attrs hold the method, runs, threads and seed; counts,
    a row per score and window of the runs whose score was undefined and
    the samples kept and left out for them; and with second_order, pairs,
    a DataFrame of the pairs' S2 and S2_conf.
    """
    (p, e, o), index = forcing_arrays(precipitation, evaporation, observed)
    ranges = bounds_ranges(bounds, job="sensitivity analysis")
    chosen = choose_period(o if index is None else index, warmup, period)
    if table is not None:
        refuse_unwritable({"table": table})
    method = str(method)
    settings = dict(
        samples=counts.count("samples", samples),
        second_order=bool(second_order),
        trajectories=counts.count("samples", trajectories),
        levels=_levels(levels), seed=counts.seed(seed),
        threads=counts.threads(threads) or 0)
    raw = _tamru.sensitivity(
        p, e, o, ranges, *zero_based(chosen), _windows_text(windows),
        _score_keys(scores), method, **settings,
        catchment=catchment_value(catchment), start=first_time_text(index),
        progress=_progress_hook(progress, f"{method} sensitivity"))
    if table is not None:
        write_text(table, raw["csv"])
    indices = raw["indices"]
    frame = _frame(indices, zip((column["key"]
                                 for column in index_columns(method)),
                                indices["values"]),
                   ("score", "window", "parameter"))
    frame.attrs.update(method=method, runs=raw["runs"],
                       threads=raw["threads"], seed=settings["seed"],
                       counts=raw["counts"])
    if second_order:
        pairs = raw["pairs"]
        frame.attrs["pairs"] = _frame(
            pairs, zip((column["key"] for column in SECOND_ORDER_COLUMNS),
                       pairs["values"]),
            ("score", "window", "parameter", "other"))
    return frame
