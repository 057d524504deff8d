"""Runs the model: discharge at the outlet from parameters and forcing.

>>> import tamru
>>> forcing = tamru.read_forcing("examples/data.txt")
>>> par = tamru.Parameters.read("examples/var.txt")
>>> q = tamru.simulate(par, forcing.precipitation, forcing.evaporation)
>>> q.dtype, q.shape
(dtype('float64'), (1008,))

The run is the C++ library's, the same that tamru runs: the discharge has
the same bits that tamru computes and writes (rounded to six digits) for
the same values. The interpreter lock is let go while the model runs, so
Python threads that simulate use every core.
"""

import collections.abc
import dataclasses
import os
import sys
import typing

import numpy

from . import _tamru
from .forcing import COLUMNS, TEMPERATURE
from .parameters import (PARAMETER_NAMES, Parameters, real_number,
                         run_file_names, with_snow)
from .periods import check_time_index, first_time_text
from .states import State


# An unusable catchment file (a ValueError), e.g. "catchment.txt: line 1:
# area needs one positive number (km²)".
CatchmentError = _tamru.CatchmentError


@dataclasses.dataclass(frozen=True)
class Catchment:
    """A catchment: its area (km²) and the unit hydrograph of its surface
    runoff, the discharge (m³/s) that 10 mm of runoff of one step gives at
    lags 0, 1, ... steps. An area that is not finite and above 0, or an
    ordinate that is not finite, 0 or more, is a RequestError (a
    ValueError).

    >>> Catchment.built_in().area
    51.47
    >>> Catchment(area=12.5, unit_hydrograph=[0, 80, 30, 10, 2])
    Catchment(area=12.5, unit_hydrograph=(0.0, 80.0, 30.0, 10.0, 2.0))
    """

    area: float
    unit_hydrograph: typing.Tuple[float, ...]

    def __post_init__(self):
        object.__setattr__(self, "area", real_number("area", self.area))
        object.__setattr__(self, "unit_hydrograph", tuple(
            real_number("a unit-hydrograph ordinate", value)
            for value in self.unit_hydrograph))
        # The library's check, as tamru-fit makes it of every request.
        _tamru.check_catchment((self.area, list(self.unit_hydrograph)))

    @classmethod
    def built_in(cls):
        """The 51.47 km² catchment that tamru simulates."""
        return cls(*_tamru.built_in_catchment())

    @classmethod
    def read(cls, path):
        """A catchment file (``area 51.47`` and ``unitHydrograph 0 460.5
        ...`` lines), as tamru-fit reads it; CatchmentError when unusable."""
        return cls(*_tamru.read_catchment_file(os.fspath(path)))


#: The series a run gives, in its order, as the library's table has them:
#: a dict per series with name, unit (UDUNITS-2) and description; those of
#: the snow routine, given by a run with snow only, are SNOW_SERIES_TABLE.
SERIES_TABLE = tuple(row for row in _tamru.series_table() if not row["snow"])
SNOW_SERIES_TABLE = tuple(row for row in _tamru.series_table() if row["snow"])

_SimulationFields = collections.namedtuple(
    "_SimulationFields", [row["name"] for row in SERIES_TABLE])


class Simulation(_SimulationFields):
    """A run with its components, one value a step each, a field per row
    of SERIES_TABLE: the outlet discharge (m³/s) = (surface_flow +
    interflow) + groundwater_flow, the routed flows (m³/s), and the
    tension water and free water (mm) held after the step."""

    __slots__ = ()


_SnowSimulationFields = collections.namedtuple(
    "_SnowSimulationFields",
    [row["name"] for row in SERIES_TABLE + SNOW_SERIES_TABLE])


class SnowSimulation(_SnowSimulationFields):
    """A run with snow and its components: the fields of a Simulation, then
    one per row of SNOW_SERIES_TABLE: the snowpack (mm of water, solid and
    liquid, after the step), the snowfall after its correction and the
    melt of the step (mm)."""

    __slots__ = ()


def as_series(name, values):
    """values as a one-dimensional contiguous float64 array (no copy when it
    is one already)."""
    array = numpy.ascontiguousarray(values, dtype=numpy.float64)
    if array.ndim != 1:
        raise ValueError(f"{name} needs one dimension, not shape "
                         f"{array.shape}")
    return array


def check_lengths(**series):
    """ValueError unless the named arrays have one length."""
    lengths = {name: len(values) for name, values in series.items()}
    if len(set(lengths.values())) > 1:
        raise ValueError("the series differ in length: " + ", ".join(
            f"{name} {length}" for name, length in lengths.items()))


def pandas_index(*values):
    """The index of the pandas Series among values (all the same), or None;
    an index of times must be hourly (see check_time_index).

    pandas is only looked at when the caller has imported it already."""
    pandas = sys.modules.get("pandas")
    if pandas is None:
        return None
    indexes = [value.index for value in values
               if isinstance(value, pandas.Series)]
    for index in indexes[1:]:
        if not index.equals(indexes[0]):
            raise ValueError("the pandas series have different indexes; "
                             "align them first")
    if indexes:
        check_time_index(indexes[0])
    return indexes[0] if indexes else None


def forcing_columns(*series):
    """The series given (precipitation, evaporation[, observed]), or the
    columns of a Forcing (pandas series on its index) given alone in their
    place."""
    pandas = sys.modules.get("pandas")
    first, rest = series[0], series[1:]
    if (pandas is not None and isinstance(first, pandas.DataFrame)
            and all(value is None for value in rest)):
        return tuple(first[name] for name in COLUMNS[:len(series)])
    missing = [name for name, value in zip(COLUMNS, series) if value is None]
    if missing:
        raise TypeError(f"give the {' and the '.join(missing)} too, or a "
                        f"Forcing alone")
    return series


def forcing_arrays(*series):
    """The series given (precipitation, evaporation[, observed]), or a
    Forcing alone in their place, as float64 arrays of one length, and the
    pandas index they share (None without one)."""
    series = forcing_columns(*series)
    arrays = tuple(as_series(name, values)
                   for name, values in zip(COLUMNS, series))
    check_lengths(**dict(zip(COLUMNS, arrays)))
    return arrays, pandas_index(*series)


def with_index(array, index, name):
    """array as a pandas Series over index, or itself without an index."""
    if index is None:
        return array
    return sys.modules["pandas"].Series(array, index=index, name=name)


def catchment_value(catchment):
    """What the compiled module takes for a catchment (None: built in)."""
    if catchment is None:
        return None
    if not isinstance(catchment, Catchment):
        raise TypeError(f"catchment must be a Catchment, not {catchment!r}")
    return catchment.area, list(catchment.unit_hydrograph)


def parameter_table(parameters, snow=False):
    """parameters as a (sets, 14) float64 array, with snow (sets, 21), when
    it is a 2-D array-like of numbers (a table of parameter sets), else
    None."""
    if isinstance(parameters, (Parameters, collections.abc.Mapping)):
        return None
    table = numpy.asarray(parameters)
    if table.ndim != 2:
        return None
    columns = len(run_file_names(snow))
    if table.shape[1] != columns:
        raise ValueError(f"a table of parameter sets"
                         f"{' with snow' if snow else ''} needs {columns} "
                         f"columns, not shape {table.shape}")
    if not (numpy.issubdtype(table.dtype, numpy.integer)
            or numpy.issubdtype(table.dtype, numpy.floating)):
        raise TypeError(f"a table of parameter sets must hold numbers, not "
                        f"{table.dtype}")
    return numpy.ascontiguousarray(table, dtype=numpy.float64)


def _sets_arguments(table, precipitation, evaporation, catchment, start,
                    temperature):
    """run_models' arguments for a table of sets: the model's columns, and
    with snow (21 columns) the snow routine's and the air temperature."""
    count = len(PARAMETER_NAMES)
    snow = table.shape[1] > count
    return (numpy.ascontiguousarray(table[:, :count]), precipitation,
            evaporation, catchment_value(catchment), start,
            numpy.ascontiguousarray(table[:, count:]) if snow else None,
            temperature if snow else None)


def run_sets(table, precipitation, evaporation, catchment=None, start=None,
             temperature=None):
    """The discharge of every set of a (sets, 14) float64 table, with snow
    (sets, 21) on the air temperature of every step, as a (sets, steps)
    array; start (ISO 8601) dates the first step, for the snow routine's
    seasonal swing and for the refusals' words."""
    return _tamru.run_models(*_sets_arguments(
        table, precipitation, evaporation, catchment, start, temperature))


def check_sets(table, precipitation, evaporation, catchment=None, start=None,
               temperature=None):
    """What run_sets would refuse, refused (a RequestError), nothing run."""
    _tamru.check_sets(*_sets_arguments(
        table, precipitation, evaporation, catchment, start, temperature))


def snow_temperature(snow, temperature, precipitation, evaporation):
    """The air temperature a run with snow reads: temperature, else the
    temperature column of a Forcing given alone (None when it has none);
    None without snow, when temperature given is a TypeError."""
    if not snow:
        if temperature is not None:
            raise TypeError("temperature is read by a run with snow only "
                            "(snow=True)")
        return None
    if temperature is not None:
        return temperature
    pandas = sys.modules.get("pandas")
    if (pandas is not None and isinstance(precipitation, pandas.DataFrame)
            and evaporation is None and TEMPERATURE in precipitation):
        return precipitation[TEMPERATURE]
    return None


def simulate(parameters, precipitation, evaporation=None, catchment=None,
             components=False, initial_state=None, return_state=False,
             snow=False, temperature=None):
    """The outlet discharge (m³/s) of every step.

    parameters: Parameters, a sequence of 14 numbers or a mapping by name;
    or a table of parameter sets, any 2-D array-like of shape (sets, 14),
    which gives a (sets, steps) array, row k the discharge of set k, with
    the same bits as simulating that set alone (the sets run side by side,
    several on each core's turn, which is faster than one at a time).
    precipitation, evaporation: mm a step, any array-like of one length
    (converted to float64), or a Forcing alone in their place; a pandas
    Series (or a Forcing) gives a Series back, on its index (a DataFrame,
    one column a step, for a table of sets).
    catchment: a Catchment, the built-in one by default.
    The request is checked by the library's simulation job, as tamru-fit
    simulate checks it, one set or a table alike: a NaN, an infinity or a
    negative value in precipitation or evaporation, or a parameter outside
    its domain (a set named by its row in a table), is a RequestError (a
    ValueError) naming the first (pandas marks missing data with NaN; the
    model would carry it on as a number).

    >>> q = simulate(par, [0, 12.5, 3, 0, 0], [0.1] * 5)
    >>> q.round(3)
    array([ 2.596,  5.476, 57.941, 32.839, 16.805])
    >>> simulate([par, par], [0, 12.5, 3, 0, 0], [0.1] * 5).shape
    (2, 5)

    With components=True the result is a Simulation: the discharge, the
    routed surface flow, interflow and groundwater flow, and the tension
    water and free water after each step (one parameter set only).

    initial_state: a State to go on from, in place of the parameters'
    initial moisture: the run is then the one that never stopped, to the
    bit. A state saved with other parameters or another catchment is a
    RequestError, and so is one that goes on at another time than the
    first of a dated forcing (pandas Series on times). With
    return_state=True the result is a pair: what it would be, and the
    State after the last step. One parameter set only.

    >>> first, state = simulate(par, [0, 12.5, 3], [0.1] * 3,
    ...                         return_state=True)
    >>> rest = simulate(par, [0, 0], [0.1] * 2, initial_state=state)
    >>> rest.tobytes() == q[3:].tobytes()
    True

    With snow=True the degree-day snow routine runs before the model, as
    tamru-fit simulate --snow runs it: parameters are then the 21 numbers
    of a parameter file with snow (the model's 14, then the 7 of
    SNOW_PARAMETER_TABLE) or a mapping by name of them all, or a table of
    sets of shape (sets, 21), each row with the bits of its set alone;
    temperature is
    the air temperature (°C) of every step, by default the temperature
    column of a Forcing given alone. Its dates (a pandas index of times)
    give the seasonal swing of the degree-day factor. Its components are a
    SnowSimulation, and its State holds the snowpack too. The library refuses
    a missing temperature column, a missing temperature (named by its step
    and time) and a snow parameter outside its domain as tamru-fit does.
    """
    air = snow_temperature(snow, temperature, precipitation, evaporation)
    table = parameter_table(parameters, snow)
    values = snow_values = None
    if table is None and snow:
        values, snow_values = with_snow(parameters)
    elif table is None:
        values = tuple(Parameters.coerce(parameters))
    (p, e), index = forcing_arrays(precipitation, evaporation)
    if air is not None:
        air = as_series(TEMPERATURE, air)
        check_lengths(precipitation=p, temperature=air)
    # The job checks the forcing too; here its steps are dated.
    _tamru.check_forcing(p, e, first_time_text(index))
    if table is not None:
        if components:
            raise ValueError("components are given for one parameter set, "
                             "not for a table of sets")
        if initial_state is not None or return_state:
            raise ValueError("a state is of one parameter set, not of a "
                             "table of sets")
        run = run_sets(table, p, e, catchment, first_time_text(index), air)
        if index is None:
            return run
        return sys.modules["pandas"].DataFrame(run, columns=index)
    if initial_state is not None and not isinstance(initial_state, State):
        raise TypeError(f"initial_state must be a State, not "
                        f"{initial_state!r}")
    run = _tamru.run_model(
        values, p, e, catchment_value(catchment), components,
        first_time_text(index),
        None if initial_state is None else initial_state.to_text(),
        return_state, snow_values, air)
    if return_state:
        run, state = run
    if components:
        kind = SnowSimulation if snow else Simulation
        run = kind(*(with_index(series, index, name)
                     for series, name in zip(run, kind._fields)))
    else:
        run = with_index(run, index, "discharge")
    return (run, State(state)) if return_state else run
