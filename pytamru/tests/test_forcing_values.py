"""Precipitation and evaporation need a finite value, zero or more, at
every step; an observation may be missing."""

import numpy
import pandas
import pytest

import tamru
from tamru._tamru import check_forcing

STEPS = 30


def series(bad_name=None, step=None, value=None):
    p = numpy.full(STEPS, 0.5)
    e = numpy.full(STEPS, 0.1)
    if bad_name is not None:
        (p if bad_name == "precipitation" else e)[step - 1] = value
    return p, e


@pytest.mark.parametrize("name, step, value, problem", [
    ("precipitation", 1, numpy.nan, "is nan"),
    ("precipitation", 17, numpy.inf, "is inf"),
    ("precipitation", 30, -numpy.inf, "is -inf"),
    ("precipitation", 5, -0.5, "is -0.5"),
    ("evaporation", 2, numpy.nan, "is nan"),
    ("evaporation", 30, -1e-300, "is -1e-300"),
])
def test_the_first_bad_step_is_named_from_one(name, step, value, problem):
    p, e = series(name, step, value)
    with pytest.raises(tamru.RequestError, match=r"^the %s of step %d %s: "
                       "it must be a finite depth, 0 or more$"
                       % (name, step, problem)):
        check_forcing(p, e)


def test_none_counts_as_missing_and_is_refused():
    p = [0.5] * STEPS
    p[3] = None
    with pytest.raises(ValueError, match="precipitation of step 4 is nan"):
        check_forcing(p, [0.1] * STEPS)


def test_the_date_of_the_step_is_named_when_known():
    p, e = series("precipitation", 17, numpy.nan)
    times = pandas.date_range("2021-06-01", periods=STEPS, freq="h")
    with pytest.raises(ValueError, match=r"step 17 \(2021-06-01T16:00\) is "
                       "nan"):
        tamru.calibrate(pandas.Series(p, times), pandas.Series(e, times),
                        pandas.Series(numpy.ones(STEPS), times),
                        progress=False)


def test_calibrate_refuses_before_it_searches():
    p, e = series("evaporation", 9, numpy.nan)
    calls = []
    with pytest.raises(ValueError, match="evaporation of step 9 is nan"):
        tamru.calibrate(p, e, numpy.ones(STEPS), budget=10,
                        progress=lambda *seen: calls.append(seen))
    assert calls == []


def test_a_missing_observation_stays_missing(example_forcing):
    p, e, observed = example_forcing
    observed = observed.copy()
    observed[600:620] = numpy.nan
    result = tamru.calibrate(p, e, observed, budget=30, progress=False)
    assert result.scores.present_observations == 504 - 20
