"""tamru for Python: the catchment model, its scores and its calibration on
numpy arrays, and hydrograph plots.

>>> import tamru
>>> forcing = tamru.read_forcing("examples/data.txt")
>>> par = tamru.Parameters.read("examples/var.txt")
>>> q = tamru.simulate(par, forcing.precipitation, forcing.evaporation)
>>> report = tamru.scores(forcing.observed, q)
>>> round(report.nse, 3), report.period
(-4.967, (505, 1008))
>>> result = tamru.calibrate(forcing.precipitation, forcing.evaporation,
...                          forcing.observed, budget=2000, progress=False)
>>> fig = tamru.plot_hydrograph(None, forcing.observed, result.simulated,
...                             precipitation=forcing.precipitation,
...                             scores=result.scores, warmup=504,
...                             path="hydrograph.png")

Everything runs in the C++ library that the tamru and tamru-fit programs
use: the same model, file readers, scores and search, with the same
results to the bit. From the command line, ``python3 -m tamru plot FOLDER``
draws a hydrograph and ``python3 -m tamru regional|ensemble`` runs many
catchments or parameter sets on Dask; scores and calibrations are
``tamru-fit``'s.
"""

from .calibrate import (DEFAULT_BUDGET, DEFAULT_METHOD, METHODS, OBJECTIVES,
                        BoundsError, CalibrationResult, calibrate,
                        default_bounds)
from .forcing import Forcing, ForcingError, ForcingWarning, read_forcing
from .parameters import (FILE_NAMES, PARAMETER_NAMES, InputFileError,
                         ParameterFileError, Parameters)
from .safe_write import SameFileError
from .periods import choose_period
from .scores import ScoreReport, scores, water_balance
from .simulate import Catchment, CatchmentError, Simulation, simulate

__all__ = [
    "DEFAULT_BUDGET", "DEFAULT_METHOD", "METHODS", "OBJECTIVES",
    "BoundsError", "CalibrationResult", "calibrate", "default_bounds", "Forcing", "ForcingError",
    "ForcingWarning", "read_forcing", "FILE_NAMES", "PARAMETER_NAMES",
    "InputFileError", "ParameterFileError", "Parameters", "SameFileError",
    "ScoreReport", "choose_period", "scores", "water_balance", "Catchment", "CatchmentError", "Simulation",
    "simulate", "plot_hydrograph", "plot_trace",
]

_PLOTS = ("plot_hydrograph", "plot_trace")


def __getattr__(name):
    # matplotlib is imported with the first plot, not with the package.
    if name in _PLOTS:
        from . import plot

        return getattr(plot, name)
    raise AttributeError(f"module 'tamru' has no attribute {name!r}")
