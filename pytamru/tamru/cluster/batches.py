"""The runs of an ensemble cut into batches, one Dask task each, so that a
task takes a second or more against milliseconds of the engine's own cost
per task; and the batches' results, saved in the results folder as they
arrive and read back by a run started again over it.
"""

import math

import numpy as np

from .. import counts
from .results import Failure, ResultsFolder
from .runner import TaskStream, connect

# Model steps per task by default: at 100 to 200 ns a step for the run and
# its scores, a task of this many steps takes one to two seconds.
STEPS_PER_TASK = 10_000_000

# A batch's file holds at most, for each run, its discharge (8 bytes a
# step) and a few dozen numbers (its scores, its row), and the archive's
# own bytes besides: a file larger than that is not the batch's.
NUMBERS_PER_RUN = 64
ARCHIVE_BYTES = 1 << 20


def batch_file_limit(runs, steps):
    """The largest file a batch of `runs` runs of `steps` steps makes."""
    return ARCHIVE_BYTES + runs * (steps + NUMBERS_PER_RUN) * 8


def default_batch_size(steps):
    """Runs per task for a series of `steps` steps: STEPS_PER_TASK steps."""
    return max(1, math.ceil(STEPS_PER_TASK / max(1, steps)))


def runs_per_task(value, steps):
    """Runs per task: the value chosen (a whole number, 1 or more) or the
    default for the series."""
    if value is None:
        return default_batch_size(steps)
    return counts.count("the batch size", value)


def batch_name(start, stop):
    """The task file of the runs start to stop - 1 (counted from 0, as the
    rows of the sets)."""
    return "runs-%09d-%09d" % (start, stop)


class Batches:
    """The runs of an ensemble of `steps` steps cut into batches of `size`,
    one task each, and their results: those already in the results folder
    `output` (if any) made by a run of the same options and inputs, the
    others as they arrive. reused, computed, recomputed: the batches found
    done, those run, and those of them whose file was not trusted."""

    def __init__(self, count, size, steps, options, output):
        self.count = count
        self.ranges = [(start, min(start + size, count))
                       for start in range(0, count, size)]
        self.failures = []
        self.computed = 0
        self._folder = ResultsFolder(output, options) if output else None
        saved = self._folder.finished() if self._folder else set()
        self._parts = {}
        for batch in self.ranges:
            if batch_name(*batch) in saved:
                arrays = self._folder.load_arrays(
                    batch_name(*batch), batch_file_limit(size, steps))
                if arrays is not None:
                    self._parts[batch] = arrays
        self.reused = len(self._parts)

    @property
    def recomputed(self):
        return self._folder.recomputed if self._folder else 0

    def run(self, job, share, client=None, scheduler=None, workers=None,
            progress=True):
        """Runs the missing batches: job(shared, start, stop) gives a
        batch's (function, arguments), share(client) what every batch
        shares, sent before the first."""
        pending = [batch for batch in self.ranges if batch not in self._parts]
        if not pending:
            return
        with connect(client, scheduler, workers) as dask_client:
            shared = share(dask_client)
            TaskStream(dask_client, len(pending), progress,
                       label="batches").run(
                ((batch, *job(shared, *batch)) for batch in pending),
                self._save, self._fail)

    def _save(self, batch, arrays):
        if self._folder:
            self._folder.save_arrays(batch_name(*batch), arrays)
        self._parts[batch] = arrays
        self.computed += 1

    def _fail(self, batch, message):
        # Runs as people count them: from 1, both ends included.
        self.failures.append(Failure("runs %d to %d" % (batch[0] + 1,
                                                        batch[1]), message))

    def parts(self):
        """(start, stop, arrays) of every batch that ran, in order."""
        return [(start, stop, self._parts[start, stop])
                for start, stop in self.ranges if (start, stop) in
                self._parts]

    def gathered(self, name, fill, row_shape=()):
        """The arrays `name` of every batch, one row a run, in one array;
        `fill` for the runs of failed batches."""
        whole = np.full((self.count, *row_shape), fill)
        for start, stop, arrays in self.parts():
            whole[start:stop] = arrays[name]
        return whole

    def score_columns(self):
        """Every score kept of every run, by name; NaN for failed runs."""
        parts = self.parts()
        keys = [key for key in parts[0][2] if key.startswith("score_")] \
            if parts else []
        return {key[len("score_"):]: self.gathered(key, np.nan)
                for key in keys}

    def output_file(self, name):
        """Where the product `name` goes in the results folder; None
        without one."""
        return self._folder.file(name) if self._folder else None
