"""Periods and warm-ups as people write them, resolved by the library's
own rules: steps counted from 1 with both ends included, or dates when the
series has them.

A period is written as tamru-fit's --period takes it (PERIOD_FORMS): a
text "FIRST:LAST" in steps (either end may be left out), an ISO 8601
interval "2022-01-01/2022-12-31", or a step, date or time alone (that
step, its whole day or its hour); or, in Python, a step number, a
pandas.Timestamp (its hour), or a tuple or slice (first, last) of steps
or of times, both ends included as pandas' .loc includes them. A warm-up
is a number of steps or a duration: "P1Y" (365 days), "P30D", "PT12H" or
a pandas.Timedelta of whole hours.

>>> import pandas
>>> hours = pandas.date_range("2021-01-01", periods=17520, freq="h")
>>> choose_period(hours, period="2022-01-01/2022-12-31")
(8761, 17520)
>>> choose_period(hours, period=(8761, 17520))
(8761, 17520)
>>> choose_period(hours, warmup="P30D")
(721, 17520)
>>> choose_period(1008)
(505, 1008)
"""

import datetime
import sys

import numpy

from . import _tamru

# A period or warm-up that does not fit its series (a ValueError), e.g. "the
# last step 11 is outside the series of 10 steps".
PeriodError = _tamru.PeriodError

#: How a command-line option takes a period, and a warm-up, and the default
#: warm-up, as the library words them for tamru-fit too.
PERIOD_FORMS = _tamru.period_forms
WARMUP_FORMS = _tamru.warmup_forms
VALIDATION_FORMS = _tamru.validation_forms
DEFAULT_WARMUP = _tamru.default_warmup_text


def _is_step(value):
    return isinstance(value, (int, numpy.integer)) and not isinstance(
        value, bool)


def time_text(time):
    """ISO 8601 text of a time given as text or as a Timestamp, with its
    offset when it has one ("+0100"): the library reads periods as the
    series' times are written, with an offset or without."""
    if time is None or isinstance(time, str):
        return time
    import pandas
    time = pandas.Timestamp(time)
    return time.strftime("%Y-%m-%dT%H:%M:%S") + (
        time.strftime("%z") if time.tzinfo is not None else "")


def pandas_dates():
    """The dates a pandas index of times can hold, as a text."""
    import pandas
    return "%s to %s" % (pandas.Timestamp.min.ceil("D").date(),
                         pandas.Timestamp.max.floor("D").date())


def start_text(start):
    """ISO 8601 text of a series' first time, or None. A text goes to the
    library as written, which reads it as every door does (a date alone is
    its midnight); a time value is written as text."""
    if start is None or isinstance(start, str):
        return start
    import pandas
    try:
        return time_text(pandas.Timestamp(start))
    except pandas.errors.OutOfBoundsDatetime:
        raise ValueError(f"the start time {start} lies outside the dates a "
                         f"pandas index of times holds, {pandas_dates()}"
                         ) from None


def _end_text(end):
    """One end of a period, as the library reads it."""
    if end is None:
        return ""
    if _is_step(end):
        return str(int(end))
    return time_text(end)


def _ends_text(first, last, written):
    """The text of a period from its two ends, both steps or both times."""
    numbered = [_is_step(end) for end in (first, last) if end is not None]
    if any(numbered) and not all(numbered):
        raise ValueError("a period's ends are both steps or both times, "
                         f"not {written!r}")
    separator = ":" if numbered and all(numbered) else "/"
    return _end_text(first) + separator + _end_text(last)


def period_text(period):
    """The library's text of a period (see the module's help); a text is
    the library's to read.

    >>> import pandas
    >>> period_text(slice(8761, None)), period_text("2022-01-01")
    ('8761:', '2022-01-01')
    >>> period_text((1, 24)), period_text(7), period_text("7")
    ('1:24', '7', '7')
    >>> period_text(slice(pandas.Timestamp("2022-01-01"), "2022-12-31"))
    '2022-01-01T00:00:00/2022-12-31'
    """
    if period is None:
        return ""
    if isinstance(period, slice):
        if period.step is not None:
            raise ValueError("a period is every step from its first to its "
                             "last: it takes no step size")
        return _ends_text(period.start, period.stop, period)
    if isinstance(period, tuple):
        if len(period) != 2:
            raise ValueError("a period is (first, last), not "
                             f"{period!r}")
        return _ends_text(*period, period)
    if isinstance(period, (float, numpy.floating)):
        raise TypeError(f"a period's step must be a whole number, not "
                        f"{period!r}")
    return _end_text(period)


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
    if _is_step(warmup):
        return str(int(warmup))
    if isinstance(warmup, str):
        return warmup
    raise TypeError("the warm-up must be a whole number of steps or a "
                    f"duration, not {warmup!r}")


def series_index(series):
    """The index of a series' steps: a pandas index (of a Series, a
    DataFrame such as a Forcing, or the index itself), a range of the steps
    of a plain array, or of `series` steps for a number."""
    pandas = sys.modules.get("pandas")
    if pandas is not None:
        if isinstance(series, (pandas.Series, pandas.DataFrame)):
            return series.index
        if isinstance(series, pandas.Index):
            return series
    if _is_step(series):
        return range(int(series))
    return range(len(series))


def check_time_index(index):
    """ValueError naming the first time of an index of times (a
    DatetimeIndex) that does not follow the one before it hour by hour: a
    repeated time, missing hours, a step back, times not an hour apart, as
    the forcing readers name them (the library's check). Other indexes
    pass."""
    pandas = sys.modules.get("pandas")
    if pandas is None or not isinstance(index, pandas.DatetimeIndex):
        return
    if index.hasnans:
        raise ValueError("the index's time %d is missing (NaT): a series of "
                         "times needs every hour"
                         % (int(numpy.argmax(index.isna())) + 1))
    # Nanoseconds since 1970 in UTC, whatever the index's time zone.
    _tamru.check_hourly_times(index.asi8 // 1_000_000_000)


def first_time(index):
    """The time of the first step of an index of times, else None."""
    pandas = sys.modules.get("pandas")
    if (pandas is not None and isinstance(index, pandas.DatetimeIndex)
            and len(index)):
        return index[0]
    return None


def choose_period(series, warmup=None, period=None, start=None):
    """(first, last): the steps, counted from 1 and both included, that a
    period and a warm-up choose on a series, as tamru-fit chooses them.

    series: the number of steps, an array, or what has a pandas index (a
    Series, a Forcing, the index itself); an index of hourly times, or
    start (the first step's time), dates the steps so that periods may be
    written as dates. Without a period's first step the warm-up (by
    default a year, 8760 steps, or half a series shorter than two years)
    comes first; warm-up and first step together are refused.
    PeriodError (a ValueError) names a period that does not fit.

    >>> choose_period(20000, warmup=0, period=(None, 100))
    (1, 100)
    """
    index = series_index(series)
    check_time_index(index)
    if start is None:
        start = first_time(index)
    return _tamru.dated_period(len(index), start_text(start),
                               warmup_text(warmup), period_text(period))


def validation_period(series, validation, start=None):
    """(first, last), counted from 1, of a validation period on a series
    (as for choose_period), written in a period's forms with both ends (a
    step, date or time alone is one), as tamru-fit's --validation takes
    it; None without one. PeriodError names a period that does not fit.

    >>> validation_period(1008, "1:200"), validation_period(1008, None)
    ((1, 200), None)
    """
    if validation is None:
        return None
    index = series_index(series)
    if start is None:
        start = first_time(index)
    return _tamru.validation_period(len(index), start_text(start),
                                    period_text(validation))


def split_sample_periods(series, warmup=None, calibration=None,
                         validation=None, start=None):
    """The calibration and validation periods, (first, last) counted from
    1, of a split-sample test on a series (as for choose_period): by
    default the steps after the warm-up halved, the second half
    validating.

    >>> split_sample_periods(1008)
    ((505, 756), (757, 1008))
    """
    index = series_index(series)
    if start is None:
        start = first_time(index)
    return _tamru.split_sample_periods(
        len(index), start_text(start), warmup_text(warmup),
        period_text(calibration), period_text(validation))


def period_times(period, index):
    """The times of a period's first and last step (pandas.Timestamp) on
    an index of times, or None when the index has no dates.

    >>> import pandas
    >>> hours = pandas.date_range("2021-06-01", periods=72, freq="h")
    >>> [str(time) for time in period_times((25, 48), hours)]
    ['2021-06-02 00:00:00', '2021-06-02 23:00:00']
    """
    if first_time(index) is None:
        return None
    first, last = period
    return index[first - 1], index[last - 1]


def zero_based(period):
    """The library's 0-based first and last step of a period."""
    first, last = period
    return first - 1, last - 1


def first_time_text(index):
    """ISO 8601 text of the time of an index's first step, or None when
    the index has no dates."""
    return time_text(first_time(index))
