"""What a NetCDF results file says about what made it, as the CF
conventions name it: ``source``, the program and its version, and
``history``, when and by which command line the file was written."""

import datetime
import os
import shlex
import sys

from .._tamru import __version__


def command_line(argv=None, executable=None):
    """The command line of this process as it was typed: a package run
    with -m (``python3 -m tamru regional ...``) named as such, a script by
    its path."""
    argv = sys.argv if argv is None else argv
    executable = executable or sys.executable or "python3"
    words = list(argv)
    if words and os.path.basename(words[0]) == "__main__.py":
        package = os.path.basename(os.path.dirname(words[0]))
        words = ["-m", package] + words[1:]
    return shlex.join([executable] + words)


def source_and_history(now=None, argv=None, executable=None):
    """The global attributes source and history of a file written now."""
    now = now or datetime.datetime.now(datetime.timezone.utc)
    return {"source": f"tamru {__version__}",
            "history": now.strftime("%Y-%m-%dT%H:%M:%SZ") + ": "
            + command_line(argv, executable)}
