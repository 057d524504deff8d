"""Generated input directories for the differential run of tamru.

Every case is a function of (seed, index) alone, so any one case can be made
again without the others.  A case is a name, a short description and the
files of its working directory: bytes for a file, DIRECTORY for a directory
standing where the program expects a file, and no entry for a missing file.
"""

import random

from cases.common import DIRECTORY  # noqa: F401  (the runner marks directories by it)
from cases.realistic import long_run, realistic
from cases.grids import dyadic
from cases.edges import edge_parameters, extreme
from cases.constructed import constructed
from cases.malformed import malformed, reading
from cases.numbers import exact_spellings, number_format
from cases.large_files import large_files

CATEGORIES = [(realistic, 22), (dyadic, 14), (edge_parameters, 10), (constructed, 14),
              (extreme, 8), (malformed, 10), (reading, 8), (exact_spellings, 6),
              (number_format, 6), (large_files, 2)]
LONG_EVERY = 200  # one long run in this many cases
SCHEDULE = [make for make, weight in CATEGORIES for _ in range(weight)]


def generate_case(seed, index):
    rng = random.Random("%s:%d" % (seed, index))
    make = long_run if index % LONG_EVERY == LONG_EVERY - 1 else \
        SCHEDULE[(index * 7919) % len(SCHEDULE)]
    return make(rng)
