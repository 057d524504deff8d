"""The results folder of a run: one file per finished task, written whole
or not at all, so that a run that stops for any reason loses at most the
tasks it was running, and a run started again over the same folder
computes only what is missing.

    OUTPUT/run.json          the options of the run the folder belongs to,
                             and the fingerprints of its inputs
    OUTPUT/tasks/NAME.json   one finished task (NAME.npz for arrays)
    OUTPUT/*.nc, *.csv       what the run assembles at the end

A run with other options, or (for an ensemble) other inputs, is refused
over a folder; a task file that cannot be read is named and computed
again. Steps in these files count from 1, both ends included.

The NetCDF files follow the CF conventions: every variable has its units
and a long name, the names below describe the scores and parameters, and
the attributes source and history say which tamru wrote the file, when,
by which command.
"""

import hashlib
import io
import json
import os
import sys
import typing
import warnings
import zipfile

import numpy as np

from ..parameters import PARAMETER_NAMES, PARAMETER_UNITS
from ..safe_write import write_bytes, write_with
from .history import source_and_history

MANIFEST = "run.json"
TASKS = "tasks"
TASK_EXTENSIONS = (".json", ".npz")
# The part of run.json that names the inputs by their fingerprints.
INPUTS = "inputs"


class Failure(typing.NamedTuple):
    """A batch of runs, or a forcing member, that failed, with the
    reason."""

    what: str
    message: str

    def __str__(self):
        return "%s: %s" % self


class ResultsFolderError(ValueError):
    """The output folder holds the results of a run with other options or
    other inputs."""


class RedoneTaskWarning(UserWarning):
    """A task found in a results folder that is computed again: its file
    cannot be read, or the inputs it was computed from changed."""


def fingerprint(*parts):
    """A hash of numbers, arrays and plain values (None, text, tuples of
    them): the same values give the same fingerprint, whatever their
    types' spelling (a list or an array of the same doubles)."""
    digest = hashlib.sha256()
    for part in parts:
        if part is None or isinstance(part, str):
            digest.update(b"t" + json.dumps(part).encode())
        else:
            values = np.ascontiguousarray(part, dtype=float)
            digest.update(b"a%r" % (values.shape,) + values.tobytes())
    return digest.hexdigest()


def write_netcdf(dataset, path):
    """Writes an xarray dataset to a NetCDF-4 file, whole or not at all,
    saying which tamru wrote it, when, and by which command (its
    attributes source and history, which the dataset keeps)."""
    dataset.attrs.update(source_and_history())
    write_with(path, lambda temporary: dataset.to_netcdf(temporary,
                                                         engine="netcdf4"))


def write_table(frame, path):
    """Writes a pandas table as CSV, whole or not at all; every number in
    its shortest exact spelling."""
    write_bytes(path, frame.to_csv(index=False).encode())


def _damaged(path, error):
    warnings.warn("%s cannot be read (%s): its task is computed again"
                  % (path, str(error).strip() or type(error).__name__),
                  RedoneTaskWarning, stacklevel=3)


class ResultsFolder:
    """The results folder of one run, whose options (a JSON-able dict,
    with the fingerprints of the inputs under "inputs" when they are known
    at the start) must match those of the run that started the folder, if
    any."""

    def __init__(self, path, options):
        self.path = path
        self._tasks = os.path.join(path, TASKS)
        os.makedirs(self._tasks, exist_ok=True)
        self._options = _normalised(options)
        self._claim()

    def _claim(self):
        manifest = os.path.join(self.path, MANIFEST)
        try:
            with open(manifest) as text:
                earlier = json.load(text)
        except FileNotFoundError:
            earlier = None
        except (ValueError, UnicodeDecodeError) as error:
            raise ResultsFolderError(
                "%s cannot be read (%s): give another output folder or "
                "remove it" % (manifest, error)) from None
        if earlier is None:
            self.record_inputs(self._options.get(INPUTS))
            return
        if INPUTS not in self._options:
            # Inputs known only as the run goes are checked task by task.
            earlier.pop(INPUTS, None)
        if earlier != self._options:
            raise ResultsFolderError(
                "%s holds the results of a run with other %s (%s); give "
                "another output folder or remove it"
                % (self.path, "inputs" if _inputs_differ(earlier,
                                                         self._options)
                   else "options", _differences(earlier, self._options)))

    def record_inputs(self, inputs):
        """Writes run.json: the options and the inputs' fingerprints (of a
        run whose inputs are known only as it goes, such as a regional
        run's catchments)."""
        self._options[INPUTS] = _normalised(inputs)
        write_bytes(os.path.join(self.path, MANIFEST),
                    _json_bytes(self._options))

    def file(self, name):
        """Where the result or product `name` (with its extension) goes."""
        return os.path.join(self.path, name)

    def finished(self):
        """Names of the tasks whose result is in the folder, without the
        extension (the safe write's temporary files, left by a process
        killed while it wrote, do not count)."""
        return {name for name, extension in map(os.path.splitext,
                                                os.listdir(self._tasks))
                if extension in TASK_EXTENSIONS and not name.startswith(".")}

    def save_record(self, name, record):
        write_bytes(self._task_file(name, ".json"), _json_bytes(record))

    def load_record(self, name):
        """The record of a finished task; None, with a warning, when its
        file cannot be read."""
        path = self._task_file(name, ".json")
        try:
            with open(path) as text:
                record = json.load(text)
            if not isinstance(record, dict):
                raise ValueError("not a task record")
            return record
        except (OSError, ValueError, UnicodeDecodeError) as error:
            _damaged(path, error)
            return None

    def save_arrays(self, name, arrays):
        buffer = io.BytesIO()
        np.savez(buffer, **arrays)
        write_bytes(self._task_file(name, ".npz"), buffer.getvalue())

    def load_arrays(self, name):
        """The arrays of a finished task; None, with a warning, when its
        file cannot be read."""
        path = self._task_file(name, ".npz")
        try:
            with np.load(path) as arrays:
                return {key: arrays[key] for key in arrays.files}
        except (OSError, ValueError, EOFError, zipfile.BadZipFile) as error:
            _damaged(path, error)
            return None

    def _task_file(self, name, extension):
        return os.path.join(self._tasks, name + extension)


def show_warnings_plainly(program):
    """Damaged task files and other warnings of a run shown on standard
    error as one line each, "program: message", on the command line."""
    def show(message, category, filename, lineno, file=None, line=None):
        print("%s: %s" % (program, message), file=file or sys.stderr)
    warnings.showwarning = show


def _json_bytes(value):
    # json writes every float in its shortest exact spelling, so values
    # read back are the same doubles.
    return (json.dumps(value, indent=1, sort_keys=True) + "\n").encode()


def _normalised(options):
    return json.loads(json.dumps(options))


def _inputs_differ(earlier, now):
    return earlier.get(INPUTS) != now.get(INPUTS)


def _differences(earlier, now):
    keys = sorted(set(earlier) | set(now))
    changed = ["%s %s, now %s" % (key, earlier.get(key), now.get(key))
               for key in keys
               if key != INPUTS and earlier.get(key) != now.get(key)]
    if _inputs_differ(earlier, now):
        before, after = earlier.get(INPUTS) or {}, now.get(INPUTS) or {}
        changed += ["the %s changed" % key for key in sorted(
            set(before) | set(after)) if before.get(key) != after.get(key)]
    return ", ".join(changed)


# The scores of the summary table of a regional run and of every run of an
# ensemble (a regional run's NetCDF file has every score).
HEADLINE_SCORES = ("nse", "kge", "kge_prime", "pbias", "rmse", "nse_log")

_SCORE_NAMES = {
    "nse": "Nash-Sutcliffe efficiency",
    "kge": "Kling-Gupta efficiency (2009)",
    "kge_prime": "Kling-Gupta efficiency (2012)",
    "r": "Pearson correlation",
    "alpha": "ratio of the standard deviations",
    "gamma": "ratio of the coefficients of variation",
    "beta": "ratio of the means",
    "pbias": "percent bias (positive: the model overestimates)",
    "rmse": "root mean square error",
}
_TRANSFORMS = {"sqrt": "square-root flows", "log": "log flows",
               "inverse": "inverse flows"}
_SCORE_UNITS = {"pbias": "percent", "rmse": "m3 s-1"}


def score_attributes(key):
    """CF attributes of a score named as in a ScoreReport (nse, kge_log,
    r_inverse, ...)."""
    base, _, transform = key.rpartition("_")
    if transform not in _TRANSFORMS:
        base, transform = key, None
    long_name = _SCORE_NAMES[base]
    if transform:
        long_name += " of the " + _TRANSFORMS[transform]
    return {"long_name": long_name, "units": _SCORE_UNITS.get(key, "1")}


def parameter_value_attributes(long_name):
    """CF attributes of a variable of parameter values: units differ from
    one parameter to the next, so they are in parameter_units."""
    return {"long_name": long_name, "ancillary_variables": "parameter_units",
            "comment": "units by parameter in parameter_units"}


def cf_units(unit):
    """A unit of the library's tables as the CF conventions (UDUNITS) write
    it: "-" -> "1", "1/h" -> "h-1", "m3/s" -> "m3 s-1"."""
    if unit in ("-", ""):
        return "1"
    numerator, slash, denominator = unit.partition("/")
    if not slash:
        return unit
    return (denominator + "-1" if numerator == "1"
            else "%s %s-1" % (numerator, denominator))


def parameter_coordinates():
    """The parameter dimension's coordinates: names and units."""
    return {
        "parameter": ("parameter", list(PARAMETER_NAMES),
                      {"long_name": "model parameter"}),
        "parameter_units": ("parameter",
                            [cf_units(unit) for unit in PARAMETER_UNITS],
                            {"long_name": "units of the model parameter"}),
    }
