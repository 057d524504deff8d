"""Counts a person chooses (threads, worker processes, model runs, samples,
seeds), checked before any thread, process or cluster starts: zero,
negative or far beyond what the machine holds is a ValueError naming the
count and its range.

>>> threads(2)
2
>>> count("threads", 0)
Traceback (most recent call last):
ValueError: threads must be at least 1, not 0
"""

import numbers
import os

# Threads or worker processes per core beyond which a count is a slip of
# the keyboard rather than a wish: each only waits for a core.
THREADS_PER_CORE = 8
WORKERS_PER_CORE = 4

# Bytes the calibration keeps per evaluation for its trace (the values and
# the point of each), and per parameter set of an ensemble (its 14 values
# and its scores, with room for their copies on the way).
TRACE_BYTES_PER_EVALUATION = 200
BYTES_PER_PARAMETER_SET = 1000

# Calibrations of one catchment from different seeds beyond which a count
# is a slip of the keyboard: each is a whole search.
MAX_SEEDS = 10000


def count(what, value, lowest=1, highest=None, beyond=None):
    """value as an int when it is a whole number in [lowest, highest];
    TypeError when it is no whole number, ValueError otherwise. beyond:
    why a value above highest is refused (the machine's cores or memory).
    """
    if not isinstance(value, numbers.Integral) or isinstance(value, bool):
        raise TypeError("%s must be a whole number, not %r" % (what, value))
    value = int(value)
    if value < lowest:
        raise ValueError("%s must be at least %d, not %d"
                         % (what, lowest, value))
    if highest is not None and value > highest:
        raise ValueError("%s must be at most %d%s, not %d"
                         % (what, highest, " (%s)" % beyond if beyond else "",
                            value))
    return value


def cores():
    return os.cpu_count() or 1


def memory_bytes():
    """The machine's physical memory."""
    return os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")


def _per_core(what, value, per_core):
    """A count of threads or processes (None: one per core), at most
    per_core a core."""
    if value is None:
        return None
    return count(what, value, highest=per_core * cores(),
                 beyond="%d a core on this machine's %d cores"
                 % (per_core, cores()))


def threads(value):
    """Threads of a search: None for one per core."""
    return _per_core("threads", value, THREADS_PER_CORE)


def workers(value):
    """Worker processes of a local cluster: None for one per core."""
    return _per_core("workers", value, WORKERS_PER_CORE)


def within_memory(what, value, bytes_each, lowest=1):
    """A count of things of about bytes_each bytes each, all held at once:
    at most what the machine's memory holds."""
    memory = memory_bytes()
    return count(what, value, lowest, highest=memory // bytes_each,
                 beyond="about %d bytes each, and this machine has %.3g GB"
                 % (bytes_each, memory / 1e9))


def budget(value):
    """Model runs of a search, whose trace is kept."""
    return within_memory("the budget", value, TRACE_BYTES_PER_EVALUATION)


def samples(value):
    """Parameter sets of an ensemble."""
    return within_memory("the samples", value, BYTES_PER_PARAMETER_SET)


# Seeds are 64-bit in the library's random sources.
MAX_SEED = 2**64 - 1


def seed(value, what="seed"):
    """A seed of a search or a sample: a whole number from 0 to 2^64 - 1.

    >>> seed(None)
    Traceback (most recent call last):
    TypeError: seed must be a whole number, not None
    """
    return count(what, value, lowest=0, highest=MAX_SEED)


def seeds(value):
    """Calibrations of each catchment, from seeds 1 to value."""
    return count("seeds", value, highest=MAX_SEEDS)
