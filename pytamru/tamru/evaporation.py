"""Potential evaporation from air temperature, for forcing without a
measured evaporation: the library's hourly series (see docs/evaporation.md),
the one tamru-fit's --pet computes.

>>> import pandas
>>> hours = pandas.date_range("2021-06-21T10:00Z", periods=3, freq="H")
>>> pe = tamru.potential_evaporation(hours, [15.0, 16.0, 17.0],
...                                  latitude=45.0, longitude=6.0)
>>> pe.round(4).tolist()
[0.3498, 0.3786, 0.3895]
"""

import numpy

from . import _tamru
from .periods import check_time_index, first_time_text

# The keys of the evaporation methods, as pet= and --pet take them.
EVAPORATION_METHODS = tuple(_tamru.evaporation_methods)


def potential_evaporation(index, temperature, latitude=None, longitude=None,
                          method="oudin", utc_offset=None):
    """The hourly potential evaporation (mm an hour) of the hours of an
    hourly pandas DatetimeIndex whose air temperatures (°C) are temperature,
    as a pandas Series named "evaporation" on the index.

    Each time is the hour that starts there; the sun is taken at the middle
    of the hour, on the clock of the index's time zone (the offset of its
    first time), or of utc_offset ("+01:00", "-05", "Z") when the index has
    no time zone. latitude: degrees north (-90 to 90); longitude: degrees
    east of Greenwich (-180 to 180). method: one of EVAPORATION_METHODS.
    A RequestError (a ValueError) names what the library refuses: a
    missing or out-of-range coordinate, an index without times or without
    a known clock, a time zone and utc_offset both, a missing (NaN) or
    impossible temperature, with its step and time.
    """
    import pandas
    check_time_index(index)
    values = numpy.asarray(temperature, dtype=numpy.float64)
    if values.shape != (len(index),):
        raise ValueError(f"the temperatures ({values.shape}) are not one a "
                         f"time of the index ({len(index)})")
    evaporation = _tamru.potential_evaporation(
        values, first_time_text(index), method, latitude, longitude,
        utc_offset)
    return pandas.Series(evaporation, index=index, name="evaporation")
