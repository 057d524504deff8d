"""The posterior of the parameters: the DREAM(ZS) sampling of ``tamru-fit
sample`` with an error model from the library's likelihood table, run by
the C++ library on every core.

>>> draws = tamru.sample(forcing, likelihood="gaussian", budget=3000)
>>> list(draws.columns[:3])
['chain', 'draw', 'log_likelihood']

The same seed gives the same draws whatever the number of threads, and
the same numbers tamru-fit writes. See docs/sampling.md for the
likelihoods, the algorithm, its defaults and the diagnostics.
"""

import collections.abc
import io
import os

from . import _tamru, counts
from .calibrate import DEFAULT_BUDGET, _range, bounds_ranges, run_ranges
from .forcing import TEMPERATURE
from .parameters import real_number
from .periods import choose_period, first_time_text, zero_based
from .safe_write import (refuse_same_file, refuse_unwritable, write_bytes,
                         write_text)
from .sensitivity import _progress_hook
from .simulate import (as_series, catchment_value, forcing_arrays,
                       snow_temperature)

LIKELIHOOD_TABLE = tuple(_tamru.likelihood_table())
LIKELIHOODS = tuple(row["key"] for row in LIKELIHOOD_TABLE)
ERROR_PARAMETER_TABLE = tuple(_tamru.error_parameter_table())
DEFAULT_LIKELIHOOD = _tamru.default_likelihood
DEFAULT_CHAINS = _tamru.default_chains
DEFAULT_RHAT = _tamru.default_rhat


def _error_ranges(error_bounds):
    """The error parameters' bounds by name, each a (lower, upper) pair or
    one fixed number, read as tamru.calibrate reads a parameter's; the
    library checks the names and domains."""
    if error_bounds is None:
        return {}
    if not isinstance(error_bounds, collections.abc.Mapping):
        raise TypeError("error_bounds must be a dict by error parameter "
                        f"name, not {error_bounds!r}")
    return {str(name): _range(name, value)
            for name, value in error_bounds.items()}


def _sampling_bounds(bounds, error_bounds, snow):
    """The parameters' ranges of the run and the error parameters' by name:
    bounds as tamru.calibrate takes them, where a bounds file may bound the
    error parameters too, as tamru-fit sample's does; error_bounds change
    those."""
    if isinstance(bounds, (str, os.PathLike)):
        ranges, errors = _tamru.read_sampling_bounds_file(os.fspath(bounds))
        return (run_ranges(ranges, snow, "sampling"),
                {**errors, **_error_ranges(error_bounds)})
    return (bounds_ranges(bounds, snow, job="sampling"),
            _error_ranges(error_bounds))


def sample(precipitation, evaporation=None, observed=None, bounds=None,
           error_bounds=None, likelihood=DEFAULT_LIKELIHOOD,
           chains=DEFAULT_CHAINS, rhat=DEFAULT_RHAT, budget=DEFAULT_BUDGET,
           warmup=None, period=None, seed=1, threads=None, catchment=None,
           draws=None, band=None, output=None, progress=True, snow=False,
           temperature=None, checkpoint=None, resume=False):
    """Draws of the posterior of the free parameters of bounds and of the
    likelihood's error parameters, over the calibration period.

    precipitation, evaporation and observed: as for tamru.calibrate (or a
    Forcing alone). bounds: as for tamru.calibrate, the uniform prior (a
    bounds file may bound the error parameters too, as tamru-fit sample's
    does); a parameter fixed by its bounds is not sampled. error_bounds:
    the error parameters' bounds by name ({"sigma": (0.01, 2)}, a number
    fixes one); the others keep the bounds file's or the table's defaults. likelihood: one of LIKELIHOODS.
    chains: at least 3. rhat: the chains stop once every split R-hat over
    their second half is below it (0: the whole budget is spent). budget:
    model runs at most. warmup, period: the calibration steps, as for
    tamru.calibrate. seed: the same seed gives the same draws whatever
    threads says (None: one per core). draws, band and output: paths
    where the files of tamru-fit sample --draws, --band and --output are
    written too (the same bytes; output is NetCDF-4 of the draws after
    burn-in, see docs/sampling.md). progress: True for a progress bar on
    standard error, False for none, or a function of (done, total) runs
    called after each generation. Ctrl-C stops the chains after their
    generation and raises KeyboardInterrupt; nothing is written but the
    checkpoint. checkpoint: a path where the chains are kept after every
    generation, as tamru-fit sample --checkpoint keeps them; with
    resume=True the sampling goes on from it to the draws of a sampling
    never interrupted.
    snow, temperature: as for tamru.calibrate: the snow routine runs
    first on the air temperature (°C) of every step, and the snow
    parameters that bounds leave free are sampled too.

    Returns a pandas DataFrame, a row a draw, chain by chain: chain and
    draw (from 1), log_likelihood, then the sampled values by name (the
    parameters' file names, then the error parameters'). Its attrs hold
    burn_in (the first draws of each chain that are burn-in), stop
    ("budget", "converged"), runs, threads, seed, likelihood,
    chain_acceptance (a share per chain), diagnostics, a DataFrame a
    row per sampled value of its rhat, ess and moved (the share of
    transitions in which it changed), over the draws after burn-in, and
    band, the 95 % predictive band over the calibration period as a
    DataFrame of the columns of tamru-fit's --band file.
    """
    import pandas

    air = snow_temperature(snow, temperature, precipitation, evaporation)
    (p, e, o), index = forcing_arrays(precipitation, evaporation, observed)
    if air is not None:
        air = as_series(TEMPERATURE, air)
    ranges, errors = _sampling_bounds(bounds, error_bounds, snow)
    chosen = choose_period(o if index is None else index, warmup, period)
    if resume and checkpoint is None:
        raise ValueError("resume needs a checkpoint")
    outputs = {"draws": draws, "band": band, "output": output,
               "checkpoint": checkpoint}
    refuse_unwritable(outputs)
    refuse_same_file(outputs)
    settings = dict(
        likelihood=str(likelihood),
        chains=counts.count("chains", chains), rhat=real_number("rhat", rhat),
        budget=counts.budget(budget), seed=counts.seed(seed),
        threads=counts.threads(threads) or 0)
    raw = _tamru.sample(p, e, o, ranges, errors,
                        *zero_based(chosen), **settings,
                        catchment=catchment_value(catchment),
                        start=first_time_text(index),
                        progress=_progress_hook(progress, "DREAM(ZS)"),
                        snow=bool(snow), temperature=air,
                        checkpoint=("" if checkpoint is None
                                    else os.fspath(checkpoint)),
                        resume=bool(resume), netcdf=output is not None)
    if draws is not None:
        write_text(draws, raw["draws_csv"])
    if band is not None:
        write_text(band, raw["band_csv"])
    if output is not None:
        write_bytes(output, raw["netcdf"])
    columns = raw["draws"]
    frame = pandas.DataFrame({"chain": columns["chain"],
                              "draw": columns["draw"],
                              "log_likelihood": columns["log_likelihood"]})
    for name, values in zip(columns["names"], columns["values"]):
        frame[name] = values
    frame.attrs.update(
        burn_in=raw["burn_in"], stop=raw["stop"], runs=raw["runs"],
        threads=raw["threads"], seed=settings["seed"],
        likelihood=settings["likelihood"],
        chain_acceptance=list(raw["chain_acceptance"]),
        diagnostics=pandas.DataFrame(
            {"rhat": raw["rhat"], "ess": raw["ess"], "moved": raw["moved"]},
            index=pandas.Index(columns["names"], name="value")),
        band=pandas.read_csv(io.StringIO(raw["band_csv"]),
                             float_precision="round_trip"))
    return frame
