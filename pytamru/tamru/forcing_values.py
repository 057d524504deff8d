"""The check of the precipitation and evaporation a run is given: every
value a finite number, none negative. NaN is how pandas marks missing
data, but the model has no way to run through a missing hour of rain: it
would carry the NaN, or worse a made-up number, into every later step.
(A missing *observation* is another matter: the scores leave it out.)

>>> check_forcing([0.0, 1.5, float("nan")], [0.1, 0.1, 0.1])
Traceback (most recent call last):
ValueError: the precipitation of step 3 is NaN: precipitation and \
evaporation need a value at every step (only observations may be missing)
"""

import numpy


def step_name(step, index=None):
    """'step 17', with its time when the index holds times: 'step 17
    (2021-06-01T16:00)'. step counts from 1."""
    name = "step %d" % step
    if index is not None and hasattr(index[step - 1], "isoformat"):
        name += " (%s)" % index[step - 1].isoformat(timespec="minutes")
    return name


def _problem(value):
    if numpy.isnan(value):
        return "is NaN"
    if numpy.isinf(value):
        return "is infinite"
    return "is negative (%r)" % float(value)


def check_series(name, values, index=None):
    """ValueError naming the first step whose value is NaN, infinite or
    negative. values: a float array; index: the pandas index it came
    with, if any."""
    bad = ~(values >= 0) | numpy.isinf(values)
    if bad.any():
        first = int(numpy.argmax(bad))
        raise ValueError(
            "the %s of %s %s: precipitation and evaporation need a value "
            "at every step (only observations may be missing)"
            % (name, step_name(first + 1, index), _problem(values[first])))


def check_forcing(precipitation, evaporation, index=None):
    """check_series of both; they are float arrays or array-likes."""
    for name, values in (("precipitation", precipitation),
                         ("evaporation", evaporation)):
        check_series(name, numpy.asarray(values, dtype=float), index)
