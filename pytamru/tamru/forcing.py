"""Forcing: precipitation, pan evaporation and observed discharge of every
hour, read by the library's readers (tamru's own for data.txt, the dated
readers for CSV and NetCDF), and periods written as steps or dates.

>>> from tamru import read_forcing
>>> forcing = read_forcing("examples/data.txt")
>>> len(forcing.precipitation), forcing.observed[:3]
(1008, array([0.83, 0.75, 0.79]))
>>> forcing.index[:2]
RangeIndex(start=1, stop=3, step=1, name='step')
>>> dated = read_forcing("examples/data.txt", start="2021-06-01T00:00")
>>> str(dated.start), str(dated.index[-1])
('2021-06-01 00:00:00', '2021-07-12 23:00:00')
>>> period_steps("2021-06-02/2021-06-03", dated)
(25, 72)
"""

import datetime
import functools
import os
import sys
import warnings

import numpy

from . import _tamru
from .parameters import InputFileError

COLUMNS = ("precipitation", "evaporation", "observed")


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
    (m³/s; NaN or negative where there is no observation), indexed by time
    (a DatetimeIndex named "time") when the file is dated, by step counted
    from 1 (named "step") otherwise. start is the first step's time
    (pandas.Timestamp), or None without dates.

    For the code written against the plain triple it replaces, the
    attributes precipitation, evaporation and observed are the float64
    arrays, and a Forcing unpacks as (precipitation, evaporation,
    observed); forcing["observed"] is the indexed column. Derived frames
    (slices, copies) are plain DataFrames. pandas is imported with the
    first Forcing, not with the package.

    >>> f = Forcing([1.0, 0.0], [0.5, 0.5], [2.0, numpy.nan])
    >>> p, e, q = f
    >>> f.start is None, f["observed"].index.name
    (True, 'step')
    """

    def __new__(cls, precipitation, evaporation, observed, index=None):
        series = [numpy.asarray(s, dtype=numpy.float64)
                  for s in (precipitation, evaporation, observed)]
        if index is None:
            index = hourly_index(None, len(series[0]))
        return _forcing_frame()(dict(zip(COLUMNS, series)), index=index)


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
    text or Timestamp), or the step numbers from 1 when start is None.

    >>> str(hourly_index("2021-06-01T23:00", 2)[-1])
    '2021-06-02 00:00:00'
    """
    import pandas
    if start is None:
        return pandas.RangeIndex(1, steps + 1, name="step")
    return pandas.date_range(pandas.Timestamp(start), periods=steps,
                             freq="H", name="time")


def read_forcing(path, strict=True, start=None, columns=None):
    """Reads a forcing file: data.txt as tamru does, or CSV with a header
    (time,P,E,Q) or NetCDF with a CF time coordinate, told apart by
    extension or content.

    start: the time of data.txt's first step (ISO 8601 text or
    pandas.Timestamp), which dates its steps. columns: the names of the
    dated file's columns or variables, "time=date,P=rain,E=pet,Q=flow" or
    a dict such as {"P": "rain"}.

    A file that cannot be opened, an unreadable or negative step count, a
    file that ends or breaks before its last value, or any problem of a
    dated file (a gap, a duplicate or a step back in time, a missing or
    negative precipitation or evaporation) raise ForcingError with the
    library's message. With strict=False data.txt's data are returned as
    tamru would run them (steps not read repeat the last precipitation and
    evaporation read; their observation is NaN) and each problem is a
    ForcingWarning (values that run into each other in data.txt, read as
    tamru reads them, are one whatever strict says):

    >>> import warnings
    >>> with warnings.catch_warnings(record=True) as caught:
    ...     warnings.simplefilter("always")
    ...     forcing = read_forcing("short/data.txt", strict=False)
    >>> print(caught[0].message)
    short/data.txt: value 5 of 10 (precipitation of step 2) could not be \
read: end of file; steps 2 to 3 use the last precipitation and evaporation read
    """
    if isinstance(columns, dict):
        columns = ",".join(f"{key}={name}" for key, name in columns.items())
    try:
        precipitation, evaporation, observed, first, problems, notes = (
            _tamru.read_dated_forcing(os.fspath(path), _time_text(start),
                                      columns))
    except _tamru.ForcingFormatError as error:
        raise ForcingError([str(error)]) from None
    if problems and strict:
        raise ForcingError(problems)
    for note in notes:
        warnings.warn(note, ForcingWarning, stacklevel=2)
    for problem in problems:
        warnings.warn(problem, ForcingWarning, stacklevel=2)
    return Forcing(precipitation, evaporation, observed,
                   index=hourly_index(first, len(precipitation)))


def _time_text(time):
    """ISO 8601 text of a time given as text or as a Timestamp."""
    if time is None or isinstance(time, str):
        return time
    import pandas
    return pandas.Timestamp(time).strftime("%Y-%m-%dT%H:%M:%S")


def _end_text(end):
    """One end of a period, as the library reads it."""
    if end is None:
        return ""
    if isinstance(end, (int, numpy.integer)) and not isinstance(end, bool):
        return str(int(end))
    return _time_text(end)


def period_text(period):
    """The library's text of a period given as a step number (from 1), a
    text ("8761:17520", "2022-01-01/2022-12-31", or a date or time alone:
    its day or hour), a pandas.Timestamp (its hour), or a slice of them with
    both ends included (slice(8761, 17520), slice("2022-01", ...)).

    >>> import pandas
    >>> period_text(slice(8761, None)), period_text("2022-01-01")
    ('8761:', '2022-01-01/2022-01-01')
    >>> period_text(slice(pandas.Timestamp("2022-01-01"), "2022-12-31"))
    '2022-01-01T00:00:00/2022-12-31'
    """
    if period is None:
        return ""
    if isinstance(period, slice):
        if period.step is not None:
            raise ValueError("a period is every step from its first to its "
                             "last: it takes no step size")
        ends = (period.start, period.stop)
        numbered = [isinstance(end, (int, numpy.integer)) for end in ends
                    if end is not None]
        separator = ":" if numbered and all(numbered) else "/"
        if any(numbered) and not all(numbered):
            raise ValueError("a period's ends are both steps or both times, "
                             f"not {period!r}")
        return _end_text(period.start) + separator + _end_text(period.stop)
    if isinstance(period, str) and ("/" in period or
                                    period.replace(":", "").isdigit()):
        return period
    one = _end_text(period)
    return one + (":" if one.isdigit() else "/") + one


def warmup_text(warmup):
    """The library's text of a warm-up: a number of steps, an ISO 8601
    duration ("P1Y" = 365 days, "P30D", "PT12H") or a pandas.Timedelta of
    whole hours.

    >>> import pandas
    >>> warmup_text(pandas.Timedelta(days=2)), warmup_text(24)
    ('PT48H', '24')
    """
    if warmup is None:
        return ""
    if isinstance(warmup, (datetime.timedelta, numpy.timedelta64)):
        import pandas
        hours, rest = divmod(pandas.Timedelta(warmup), pandas.Timedelta(
            hours=1))
        if rest or hours < 0:
            raise ValueError(f"a warm-up is whole hours, not {warmup}")
        return f"PT{hours}H"
    if isinstance(warmup, (int, numpy.integer)):
        return str(int(warmup))
    return str(warmup)


def period_steps(period, forcing, warmup=None):
    """(first, last): the steps, counted from 1 and both included, that a
    period and a warm-up choose on a forcing (a Forcing, or any index of
    its steps: a DatetimeIndex dates them). Without a period's first step
    the warm-up (by default a year, or half a shorter series) comes first.

    >>> period_steps(slice(25, 48), range(100))
    (25, 48)
    """
    import pandas
    index = forcing.index if isinstance(forcing, pandas.DataFrame) else \
        forcing
    start = index[0] if isinstance(index, pandas.DatetimeIndex) and len(
        index) else None
    return _tamru.dated_period(len(index), _time_text(start),
                               warmup_text(warmup), period_text(period))
