"""tamru for Python: the catchment model, its scores and its calibration on
numpy arrays, and hydrograph plots.

>>> import tamru
>>> forcing = tamru.read_forcing("examples/data.txt")
>>> par = tamru.Parameters.read("examples/var.txt")
>>> q = tamru.simulate(par, forcing.precipitation, forcing.evaporation)
>>> report = tamru.scores(forcing.observed, q)
>>> round(report.nse, 3), report.period
(-4.967, (505, 1008))
>>> result = tamru.calibrate(forcing, budget=2000, progress=False)
>>> fig = tamru.plot_hydrograph(None, forcing.observed, result.simulated,
...                             precipitation=forcing.precipitation,
...                             scores=result.scores, warmup=504,
...                             path="hydrograph.png")

Steps count from 1, both ends included: period=(505, 1008) is the last
three weeks. A dated forcing (a CSV or NetCDF file with times, or data.txt
given a start) takes periods as dates, and results keep its times:

>>> dated = tamru.read_forcing("examples/data.txt", start="2021-06-01")
>>> result = tamru.calibrate(dated, period="2021-06-22/2021-07-12",
...                          warmup=None, budget=500, progress=False)
>>> result.period, str(result.simulated.index[0])
((505, 1008), '2021-06-01 00:00:00')
>>> print(str(result.scores).splitlines()[0])
calibration: steps 505 to 1008 (504 steps after a warm-up of 504), 504 with \
an observation; 2021-06-22T00:00 to 2021-07-12T23:00

Everything runs in the C++ library that the tamru and tamru-fit programs
use: the same model, file readers, scores and search, with the same
results to the bit. From the command line, ``python3 -m tamru plot FOLDER``
draws a hydrograph and ``python3 -m tamru regional|ensemble`` runs many
catchments or parameter sets on Dask; scores and calibrations are
``tamru-fit``'s.
"""

# Before any import that needs what it checks: another interpreter than
# the one the package is built for is told which one to run.
from .interpreter import check_interpreter

check_interpreter()

from ._tamru import RequestError, __version__
from .calibrate import (DEFAULT_BUDGET, DEFAULT_METHOD, DEFAULT_OBJECTIVE,
                        METHODS, OBJECTIVES, BoundsError, CalibrationResult,
                        calibrate, default_bounds)
from .evaporation import EVAPORATION_METHODS, potential_evaporation
from .forcing import Forcing, ForcingError, ForcingWarning, read_forcing
from .parameters import (FILE_NAMES, PARAMETER_NAMES, InputFileError,
                         ParameterFileError, Parameters)
from .safe_write import SameFileError, UnwritableOutputError
from .sample import DEFAULT_LIKELIHOOD, LIKELIHOODS, sample
from .periods import choose_period
from .scores import ScoreReport, scores, water_balance
from .sensitivity import (DEFAULT_SENSITIVITY_METHOD, SENSITIVITY_METHODS,
                          sensitivity)
from .simulate import (Catchment, CatchmentError, Simulation, SnowSimulation,
                       simulate)
from .states import SNOW_STATE_TABLE, STATE_TABLE, State, StateFileError

__all__ = [
    "__version__", "RequestError", "UnwritableOutputError",
    "DEFAULT_BUDGET", "DEFAULT_METHOD", "DEFAULT_OBJECTIVE", "METHODS",
    "OBJECTIVES",
    "BoundsError", "CalibrationResult", "calibrate", "default_bounds", "Forcing", "ForcingError",
    "ForcingWarning", "read_forcing", "EVAPORATION_METHODS",
    "potential_evaporation", "FILE_NAMES", "PARAMETER_NAMES",
    "InputFileError", "ParameterFileError", "Parameters", "SameFileError",
    "ScoreReport", "choose_period", "scores", "water_balance", "Catchment", "CatchmentError", "Simulation", "SnowSimulation",
    "simulate", "STATE_TABLE", "SNOW_STATE_TABLE", "State",
    "StateFileError",
    "plot_hydrograph", "plot_trace",
    "DEFAULT_SENSITIVITY_METHOD", "SENSITIVITY_METHODS", "sensitivity",
    "plot_sensitivity", "plot_morris_plane", "plot_sensitivity_windows",
    "DEFAULT_LIKELIHOOD", "LIKELIHOODS", "sample",
]

_PLOTS = ("plot_hydrograph", "plot_trace", "plot_sensitivity",
          "plot_morris_plane", "plot_sensitivity_windows")


def __getattr__(name):
    # matplotlib is imported with the first plot, not with the package.
    if name in _PLOTS:
        from . import plot

        return getattr(plot, name)
    raise AttributeError(f"module 'tamru' has no attribute {name!r}")
