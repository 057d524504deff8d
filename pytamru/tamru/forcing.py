"""Forcing: precipitation, pan evaporation and observed discharge of every
hour, and air temperature where the file has it, read by the library's readers (tamru's own for data.txt, the dated
readers for CSV and NetCDF); a dated forcing's periods may be written as
dates (see tamru.periods).

>>> from tamru import read_forcing
>>> forcing = read_forcing("examples/data.txt")
>>> len(forcing.precipitation), forcing.observed[:3]
(1008, array([0.83, 0.75, 0.79]))
>>> forcing.index[:2]
RangeIndex(start=1, stop=3, step=1, name='step')
>>> dated = read_forcing("examples/data.txt", start="2021-06-01T00:00")
>>> str(dated.start), str(dated.index[-1])
('2021-06-01 00:00:00', '2021-07-12 23:00:00')
>>> tamru.choose_period(dated, period="2021-06-02/2021-06-03")
(25, 72)
"""

import functools
import os
import sys
import warnings

import numpy

from . import _tamru
from .parameters import InputFileError
from .periods import pandas_dates, start_text

COLUMNS = ("precipitation", "evaporation", "observed")
# The air temperature (°C), a column of the forcings whose file has one.
TEMPERATURE = "temperature"


class ForcingError(InputFileError):
    """A forcing file that could not be read in full, in tamru's words, e.g.
    ``data.txt: value 5 of 10 (precipitation of step 2) could not be read:
    end of file; steps 2 to 3 use the last precipitation and evaporation
    read``, or a dated file's first problem, e.g. ``data.csv: line 3:
    2021-06-01T02:00 after 2021-06-01T00:00: 1 hour is missing; ...``."""


class ForcingWarning(UserWarning):
    """A problem of a forcing file read with strict=False."""


class _ForcingType(type):
    def __instancecheck__(cls, instance):
        return "pandas" in sys.modules and isinstance(instance,
                                                      _forcing_frame())


class Forcing(metaclass=_ForcingType):
    """The series of a forcing file: a pandas DataFrame with the columns
    precipitation (mm an hour), evaporation (pan, mm an hour) and observed
    (m³/s; NaN or negative where there is no observation), and temperature
    (air temperature, °C; NaN where missing) when the file has a T column
    or variable or temperature is given, indexed by time
    (a DatetimeIndex named "time") when the file is dated, by step counted
    from 1 (named "step") otherwise. start is the first step's time
    (pandas.Timestamp), or None without dates.

    For the code written against the plain triple it replaces, the
    attributes precipitation, evaporation and observed are the float64
    arrays (temperature too, None without the column), and a Forcing
    unpacks as (precipitation, evaporation, observed); forcing["observed"]
    is the indexed column. Derived frames
    (slices, copies) are plain DataFrames. pandas is imported with the
    first Forcing, not with the package.

    >>> f = Forcing([1.0, 0.0], [0.5, 0.5], [2.0, numpy.nan])
    >>> p, e, q = f
    >>> f.start is None, f["observed"].index.name, f.temperature
    (True, 'step', None)
    >>> Forcing([1.0], [0.5], [2.0], temperature=[-3.5]).temperature
    array([-3.5])
    """

    def __new__(cls, precipitation, evaporation, observed, index=None,
                temperature=None):
        columns = dict(zip(COLUMNS, (precipitation, evaporation, observed)))
        if temperature is not None:
            columns[TEMPERATURE] = temperature
        columns = {name: numpy.asarray(values, dtype=numpy.float64)
                   for name, values in columns.items()}
        if index is None:
            index = hourly_index(None, len(columns["precipitation"]))
        return _forcing_frame()(columns, index=index)


@functools.lru_cache(maxsize=None)
def _forcing_frame():
    import pandas

    class ForcingFrame(pandas.DataFrame):
        __doc__ = Forcing.__doc__
        _metadata = []

        @property
        def _constructor(self):
            return pandas.DataFrame

        @property
        def precipitation(self):
            return self["precipitation"].to_numpy()

        @property
        def evaporation(self):
            return self["evaporation"].to_numpy()

        @property
        def observed(self):
            return self["observed"].to_numpy()

        @property
        def temperature(self):
            if TEMPERATURE not in self.columns:
                return None
            return self[TEMPERATURE].to_numpy()

        @property
        def start(self):
            if isinstance(self.index, pandas.DatetimeIndex) and len(
                    self.index):
                return self.index[0]
            return None

        def __iter__(self):
            return iter((self.precipitation, self.evaporation,
                         self.observed))

    ForcingFrame.__name__ = ForcingFrame.__qualname__ = "Forcing"
    return ForcingFrame


def hourly_index(start, steps):
    """The DatetimeIndex of a series of hourly steps from start (ISO 8601
    text or Timestamp; with "Z" or an offset, the index keeps it), or the
    step numbers from 1 when start is None.

    >>> str(hourly_index("2021-06-01T23:00", 2)[-1])
    '2021-06-02 00:00:00'
    """
    import pandas
    if start is None:
        return pandas.RangeIndex(1, steps + 1, name="step")
    return pandas.date_range(pandas.Timestamp(start), periods=steps,
                             freq="H", name="time")


def read_forcing(path, strict=True, start=None, columns=None, pet=None,
                 latitude=None, longitude=None, utc_offset=None):
    """Reads a forcing file: data.txt as tamru does, or CSV with a header
    (time,P,E,Q, and T, the air temperature in °C, when it has one) or
    NetCDF with a CF time coordinate, told apart by extension or content.
    A missing temperature (empty, NA, a CF fill value) is NaN, refused by
    whatever needs it.

    pet: an evaporation method (tamru.EVAPORATION_METHODS) that computes
    the evaporation column from T, as tamru-fit's --pet does, for a dated
    file without E, at latitude (degrees north) and longitude (degrees
    east); utc_offset ("+01:00") is the clock of times written without an
    offset (see tamru.potential_evaporation). A file with E of its own, or
    a request the library refuses, is a RequestError (a ValueError).

    start: the time of data.txt's first step (ISO 8601 text or
    pandas.Timestamp), which dates its steps. columns: the names of the
    dated file's columns or variables, "time=date,P=rain,E=pet,T=tair" or
    a dict such as {"P": "rain"}; one that cannot be read, or that maps two
    series to one column ("P=E"), is a ValueError.

    A file that cannot be opened, an unreadable or negative step count, a
    file that ends or breaks before its last value, a negative
    precipitation or evaporation (which tamru would run), or any problem
    of a dated file (a row without the header's cells, a gap, a duplicate
    or a step back in time, times with and without an offset, a missing
    precipitation or evaporation, times beyond what a pandas index holds)
    raise ForcingError with the library's message. With strict=False data.txt's data are returned as
    tamru would run them (steps not read repeat the last precipitation and
    evaporation read; their observation is NaN) and each problem is a
    ForcingWarning (values that run into each other in data.txt, read as
    tamru reads them, are one whatever strict says):

    >>> import warnings
    >>> with open("short.txt", "w") as out:  # 3 steps, 1 written
    ...     _ = out.write("3\\n0.5 0.1 1.2\\n")
    >>> with warnings.catch_warnings(record=True) as caught:
    ...     warnings.simplefilter("always")
    ...     forcing = read_forcing("short.txt", strict=False)
    >>> print(caught[0].message)
    short.txt: value 5 of 10 (precipitation of step 2) could not be \
read: end of file; steps 2 to 3 use the last precipitation and evaporation read
    >>> forcing.precipitation
    array([0.5, 0.5, 0.5])
    """
    if isinstance(columns, dict):
        columns = ",".join(f"{key}={name}" for key, name in columns.items())
    try:
        (precipitation, evaporation, observed, temperature, first, problems,
         notes) = _tamru.read_dated_forcing(
             os.fspath(path), start_text(start), columns, pet, latitude,
             longitude, utc_offset)
    except _tamru.ForcingFormatError as error:
        raise ForcingError([str(error)]) from None
    if problems and strict:
        raise ForcingError(problems)
    for note in notes:
        warnings.warn(note, ForcingWarning, stacklevel=2)
    for problem in problems:
        warnings.warn(problem, ForcingWarning, stacklevel=2)
    return Forcing(precipitation, evaporation, observed,
                   index=_dated_index(path, first, len(precipitation)),
                   temperature=temperature)


def _dated_index(path, first, steps):
    """hourly_index of a file's times; ForcingError naming the file when
    they reach beyond what a pandas index of times holds."""
    import pandas
    try:
        return hourly_index(first, steps)
    except pandas.errors.OutOfBoundsDatetime:
        raise ForcingError([
            f"{os.fspath(path)}: its {steps} hours from {first} reach beyond "
            f"the dates a pandas index of times holds, {pandas_dates()}"
        ]) from None
