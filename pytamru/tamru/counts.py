"""Counts a person chooses (threads, worker processes, model runs, samples,
seeds, batch sizes), checked by the library before any thread, process or
cluster starts, against the limits tamru-fit checks too: zero, negative or
far beyond any machine is a RequestError (a ValueError) naming the count
and its range.

>>> threads(2)
2
>>> count("threads", 0)
Traceback (most recent call last):
tamru._tamru.RequestError: the number of threads must be from 1 to 1024, \
not 0
"""

import numbers

from . import _tamru


def whole_number(what, value):
    """value as an int; TypeError when it is no whole number."""
    if not isinstance(value, numbers.Integral) or isinstance(value, bool):
        raise TypeError("%s must be a whole number, not %r" % (what, value))
    return int(value)


def count(kind, value):
    """value as an int when it is a whole number within the library's
    limit of the count kind ("threads", "workers", "budget", "samples",
    "batch size", "seeds"); TypeError when it is no whole number."""
    whole = whole_number(_tamru.count_name(kind), value)
    return int(_tamru.checked_count(kind, whole))


def threads(value):
    """Threads of a search: None for one per core."""
    return None if value is None else count("threads", value)


def workers(value):
    """Worker processes of a local cluster: None for one per core."""
    return None if value is None else count("workers", value)


def budget(value):
    """Model runs of a search."""
    return count("budget", value)


def samples(value):
    """Parameter sets of an ensemble."""
    return count("samples", value)


def seed(value, what="seed"):
    """A seed of a search or a sample: a whole number from 0 to 2^64 - 1
    (the library's random sources are 64-bit).

    >>> seed(None)
    Traceback (most recent call last):
    TypeError: seed must be a whole number, not None
    """
    return int(_tamru.checked_seed(whole_number(what, value), what))


def seeds(value):
    """Calibrations of each catchment, from seeds 1 to value."""
    return count("seeds", value)


def batch_size(value):
    """Runs of an ensemble per task."""
    return count("batch size", value)
