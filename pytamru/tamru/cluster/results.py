"""The results folder of a run: one file per finished task, written whole
or not at all, so that a run that stops for any reason loses at most the
tasks it was running, and a run started again over the same folder
computes only what is missing.

    OUTPUT/run.json          the options of the run the folder belongs to,
                             and the fingerprints of its inputs
    OUTPUT/tasks/NAME.json   one finished task (NAME.npz for arrays)
    OUTPUT/*.nc, *.csv       what the run assembles at the end

A run with other options, or (for an ensemble) other inputs, is refused
over a folder. Nothing in a task file is trusted before it is checked:
each carries the fingerprint of what made it (the run's options, the
task's inputs, its name and the program's version) and the checksum of its
contents. A task file that was made by anything else (a file copied over
another, one left by a run whose run.json is gone), that was changed after
it was written, that cannot be read, that is not a regular file or that is
larger than its limit is named and computed again, and the run counts it.
Steps in these files count from 1, both ends included.

The NetCDF files follow the CF conventions: every variable has its units
and a long name; those of the scores, parameters and series are the
library's tables' (tamru.scores.score_attributes, PARAMETER_TABLE); the
attributes source and history say which tamru wrote the file, when, by
which command.
"""

import contextlib
import hashlib
import io
import json
import os
import stat
import sys
import typing
import warnings
import zipfile

import numpy as np

from .. import _tamru
from ..parameters import run_file_names, run_parameter_units
from ..safe_write import write_bytes, write_with
from ..simulate import SERIES_TABLE
from .history import source_and_history

MANIFEST = "run.json"
TASKS = "tasks"
TASK_EXTENSIONS = (".json", ".npz")
# The part of run.json that names the inputs by their fingerprints.
INPUTS = "inputs"
# The part of a task file that says what made it and checks its contents:
# a key of a task record, an array of a task's arrays.
FINGERPRINT = "fingerprint"
# A task record is a few kilobytes; a file larger than this is none.
MAX_RECORD_BYTES = 16 << 20


class Failure(typing.NamedTuple):
    """What failed (a batch of runs, a forcing member, a catchment), the
    reason, and for one calibration of a catchment its seed."""

    what: str
    message: str
    seed: int | None = None

    def __str__(self):
        where = self.what if self.seed is None else "%s (seed %d)" % (
            self.what, self.seed)
        return "%s: %s" % (where, self.message)


class ResultsFolderError(ValueError):
    """The output folder holds the results of a run with other options or
    other inputs."""


class RedoneTaskWarning(UserWarning):
    """A task found in a results folder that is computed again: its file
    cannot be read, was made by other options, inputs or program version,
    or was changed after it was written."""


class NestedFolderError(ValueError):
    """A results folder that is an input folder, lies inside one, or (where
    that matters) holds one."""


class _Untrusted(Exception):
    """Why a task file is not taken as its task's result."""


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


def refuse_nested_folders(output, what, folder, either_way=False):
    """NestedFolderError when the results folder `output` is the input
    folder `folder` (`what`: "the catchments folder") or lies inside it,
    where its files would be taken for inputs; with either_way, also when
    the input folder lies inside the results folder. Links and other
    spellings of a path count."""
    results, inputs = os.path.realpath(output), os.path.realpath(folder)
    if results == inputs:
        raise NestedFolderError("the results folder %s is %s %s; give "
                                "another results folder" % (output, what,
                                                            folder))
    if _inside(results, inputs):
        raise NestedFolderError("the results folder %s is inside %s %s; "
                                "give a results folder outside it"
                                % (output, what, folder))
    if either_way and _inside(inputs, results):
        raise NestedFolderError("%s %s is inside the results folder %s; "
                                "give a results folder apart from it"
                                % (what, folder, output))


def _inside(path, folder):
    return os.path.commonpath([path, folder]) == folder


def read_bounded(path, limit):
    """The bytes of the regular file at path (links followed); _Untrusted
    for anything else (a device such as /dev/zero, a FIFO, a folder) and
    for a file of more than `limit` bytes, read no further than that."""
    # Non-blocking, so that opening a FIFO does not wait for a writer.
    descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    with os.fdopen(descriptor, "rb") as file:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise _Untrusted("not a regular file")
        content = file.read(limit + 1)
    if len(content) > limit:
        raise _Untrusted("larger than %d bytes" % limit)
    return content


def _redone(path, why):
    warnings.warn("%s %s: its task is computed again" % (path, why),
                  RedoneTaskWarning, stacklevel=4)


def _unreadable(error):
    return "cannot be read (%s)" % (str(error).strip()
                                    or type(error).__name__)


def _canonical(value):
    """The JSON text of a plain value, the same for the same values."""
    return json.dumps(value, sort_keys=True)


def _arrays_checksum(made_by, arrays):
    return fingerprint(made_by, *(part for key in sorted(arrays)
                                  for part in (key, arrays[key])))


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
        # Task files found but not trusted, whose tasks are computed again.
        self.recomputed = 0
        self._claim()

    def _claim(self):
        manifest = os.path.join(self.path, MANIFEST)
        try:
            earlier = json.loads(read_bounded(manifest, MAX_RECORD_BYTES))
            if not isinstance(earlier, dict):
                raise ValueError("not the options of a run")
        except FileNotFoundError:
            earlier = None
        except (ValueError, UnicodeDecodeError, _Untrusted) as error:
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

    def made_by(self, name, inputs=None):
        """The fingerprint of what makes the task `name`: the run's
        options, the task's inputs (by default the run's), its name and the
        program's version."""
        options = {key: value for key, value in self._options.items()
                   if key != INPUTS}
        return fingerprint(_canonical(
            {"options": options, "task": name, "version": _tamru.__version__,
             INPUTS: _normalised(self._options.get(INPUTS)
                                 if inputs is None else inputs)}))

    def save_record(self, name, record, inputs=None):
        """Saves a task's record (a JSON-able dict) with its fingerprint."""
        made_by = self.made_by(name, inputs)
        record = _normalised(record)
        record[FINGERPRINT] = {"made_by": made_by, "checksum": fingerprint(
            made_by, _canonical(record))}
        write_bytes(self._task_file(name, ".json"), _json_bytes(record))

    def load_record(self, name, inputs=None):
        """The record of a finished task; None, with a warning, when its
        file is not one this run can trust (see the module's text)."""
        path = self._task_file(name, ".json")
        try:
            record = json.loads(read_bounded(path, MAX_RECORD_BYTES))
            if not isinstance(record, dict):
                raise ValueError("not a task record")
            sealed = record.pop(FINGERPRINT, None)
            if not isinstance(sealed, dict):
                raise _Untrusted("holds no fingerprint")
            self._check(sealed.get("made_by"), sealed.get("checksum"),
                        fingerprint(sealed.get("made_by"),
                                    _canonical(record)), name, inputs)
            return record
        except (OSError, ValueError, UnicodeDecodeError) as error:
            return self._redo(path, _unreadable(error))
        except _Untrusted as why:
            return self._redo(path, str(why))

    def save_arrays(self, name, arrays, inputs=None):
        """Saves a task's arrays (a dict of numpy arrays) with their
        fingerprint."""
        made_by = self.made_by(name, inputs)
        sealed = np.array([made_by, _arrays_checksum(made_by, arrays)])
        buffer = io.BytesIO()
        np.savez(buffer, **arrays, **{FINGERPRINT: sealed})
        write_bytes(self._task_file(name, ".npz"), buffer.getvalue())

    def load_arrays(self, name, limit, inputs=None):
        """The arrays of a finished task, its file read up to `limit`
        bytes; None, with a warning, when the file is not one this run can
        trust (see the module's text)."""
        path = self._task_file(name, ".npz")
        try:
            content = io.BytesIO(read_bounded(path, limit))
            with np.load(content, allow_pickle=False) as stored:
                arrays = {key: stored[key] for key in stored.files}
            sealed = arrays.pop(FINGERPRINT, np.array([]))
            if sealed.shape != (2,) or sealed.dtype.kind != "U":
                raise _Untrusted("holds no fingerprint")
            made_by, checksum = map(str, sealed)
            self._check(made_by, checksum,
                        _arrays_checksum(made_by, arrays), name, inputs)
            return arrays
        except (OSError, ValueError, EOFError, zipfile.BadZipFile) as error:
            return self._redo(path, _unreadable(error))
        except _Untrusted as why:
            return self._redo(path, str(why))

    def _check(self, made_by, checksum, computed, name, inputs):
        """_Untrusted unless the contents match their checksum and were
        made by what makes the task now."""
        if checksum != computed:
            raise _Untrusted("was changed after it was written")
        if made_by != self.made_by(name, inputs):
            raise _Untrusted("was made by other options, inputs or program "
                             "version")

    def _redo(self, path, why):
        """Counts and names a task file not trusted, and removes it (a link
        only, never its target), so that the task's new result is written
        in its place rather than through it (into /dev/zero, say)."""
        self.recomputed += 1
        _redone(path, why)
        with contextlib.suppress(OSError):
            os.remove(path)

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


def parameter_value_attributes(long_name):
    """CF attributes of a variable of parameter values: units differ from
    one parameter to the next, so they are in parameter_units."""
    return {"long_name": long_name, "ancillary_variables": "parameter_units",
            "comment": "units by parameter in parameter_units"}


_SERIES = {row["name"]: row for row in SERIES_TABLE}


def series_attributes(name, what="{}"):
    """CF attributes of a variable of the series `name` of the library's
    series table: its unit, and its description placed in `what` as the
    long name ("simulated {}" gives "simulated outlet discharge")."""
    row = _SERIES[name]
    return {"long_name": what.format(row["description"]),
            "units": row["unit"]}


def parameter_coordinates(snow=False):
    """The parameter dimension's coordinates: names and units, with snow
    the snow routine's after the model's."""
    return {
        "parameter": ("parameter", list(run_file_names(snow)),
                      {"long_name": "model parameter"}),
        "parameter_units": ("parameter", list(run_parameter_units(snow)),
                            {"long_name": "units of the model parameter"}),
    }
