"""The parameter sets of an ensemble: drawn within the search's bounds by
a Latin hypercube, or read from a table.

>>> sets = latin_hypercube(10000, bounds="bounds.txt", seed=1)
>>> sets.shape
(10000, 14)
"""

import numpy as np
import pandas as pd
from scipy.stats import qmc

from .. import _tamru, counts
from ..calibrate import bounds_ranges
from ..parameters import FILE_NAMES, run_file_names


def latin_hypercube(count, bounds=None, seed=1, snow=False):
    """`count` parameter sets, one a row in the order of the parameter
    file, spread within the bounds by a Latin hypercube of the free
    parameters (each free range cut into `count` equal strata, each
    stratum drawn once); fixed parameters keep their value. bounds: as
    for tamru.calibrate; with snow, the rows hold the snow routine's 7
    parameters after the model's, drawn within their bounds too. The same
    seed gives the same sets."""
    count = counts.samples(count)
    seed = counts.seed(seed)
    ranges = np.array(bounds_ranges(bounds, snow), dtype=float)
    free = ranges[:, 0] < ranges[:, 1]
    if not free.any():
        raise ValueError("every parameter is fixed: there is nothing to "
                         "sample")
    sets = np.repeat(ranges[np.newaxis, :, 0], count, axis=0)
    unit = qmc.LatinHypercube(d=int(free.sum()), seed=seed).random(count)
    sets[:, free] = qmc.scale(unit, ranges[free, 0], ranges[free, 1])
    return sets


def read_parameter_table(path, snow=False):
    """Parameter sets from a CSV table with a column for each of the 14
    parameters by its name, as in files (imperviousFraction, ...; other
    columns are ignored), one set a row; with snow, a column for each of
    the snow routine's 7 too, which follow the model's in each row. A row
    with a value that is no number or outside its parameter's domain is a
    RequestError naming it."""
    _refuse_misshapen_rows(path)
    # pandas' default parser may miss the last bit; sets are run exactly
    # as written.
    table = pd.read_csv(path, float_precision="round_trip")
    names = list(run_file_names(snow))
    missing = [name for name in names if name not in table]
    if missing:
        raise ValueError("%s: no column for %s" % (path, ", ".join(missing)))
    sets = _numbers_of(table[names], path)
    # Refused before any cluster starts, naming the row by its line in the
    # file (the header line 1), as the forcing's reader does.
    model = np.ascontiguousarray(sets[:, :len(FILE_NAMES)])
    _tamru.check_parameter_sets(model, "%s: line" % path, first_row=2)
    return sets


def _refuse_misshapen_rows(path):
    """ValueError naming the file and the first line whose cells are not
    the header's (decimal commas split a row of numbers), by the library's
    check, before pandas reads the cells."""
    with open(path, encoding="utf-8", errors="replace") as file:
        problem = _tamru.csv_table_shape_problem(file.read())
    if problem is not None:
        raise ValueError("%s: %s" % (path, problem))


def _numbers_of(table, path):
    """The table's values as floats; ValueError naming the file, the line
    and the column of the first cell that holds no number."""
    for name in table:
        numbers = pd.to_numeric(table[name], errors="coerce")
        text = numbers.isna() & table[name].notna()
        if text.any():
            row = int(np.argmax(text.to_numpy()))
            raise ValueError("%s: line %d: %s is %r, not a number"
                             % (path, row + 2, name, table[name].iloc[row]))
    return table.to_numpy(dtype=float)
