"""The interpreter check made when the package is imported.

The package is built for one interpreter (Debian's /usr/bin/python3): its
compiled module _tamru fits that interpreter's version alone, and its
dependencies are that interpreter's packages. Another interpreter first
on PATH (pyenv, conda, a virtual environment) finds the package but not
what it needs, and would stop somewhere inside it with "No module named
'numpy'"; this check stops first and says which interpreter to run.
"""

import importlib
import importlib.util
import os
import sys

from ._built_for import INTERPRETER, PYTHON_VERSION

# What the package imports, or imports on first use of its main calls.
DEPENDENCIES = ("numpy", "pandas")


class WrongInterpreterError(ImportError):
    """The package cannot be used by this interpreter."""


def _is_built_for_interpreter():
    try:
        return os.path.samefile(sys.executable, INTERPRETER)
    except OSError:
        return False


def wrong_interpreter_message(reason):
    """What an interpreter that cannot use the package is told: another
    one, which to run instead; the one it was built for, what to install."""
    if _is_built_for_interpreter():
        return (f"tamru cannot be loaded by {INTERPRETER}, the interpreter it "
                f"was built for: {reason}. Install what it needs for that "
                f"interpreter (its Debian package depends on "
                f"{', '.join('python3-' + name for name in DEPENDENCIES)} "
                f"and more; scripts/install-deps.sh installs all of it)")
    this = "%s (Python %d.%d)" % ((sys.executable or "this interpreter",)
                                  + tuple(sys.version_info[:2]))
    return (f"tamru was built for {INTERPRETER} (Python {PYTHON_VERSION}) "
            f"and its packages; {this} cannot use it: {reason}. Run "
            f"{INTERPRETER} instead: {INTERPRETER} -m tamru ..., "
            f"{INTERPRETER} script.py, or #!{INTERPRETER} as a script's "
            f"first line")


def check_interpreter():
    """Raises WrongInterpreterError when a dependency or the compiled
    module cannot be found or loaded by this interpreter."""
    try:
        for name in DEPENDENCIES:
            if importlib.util.find_spec(name) is None:
                raise ModuleNotFoundError(f"No module named {name!r}",
                                          name=name)
        importlib.import_module("numpy")
        importlib.import_module("._tamru", __package__)
    except ImportError as error:
        # The message carries the reason; the traceback into the import
        # machinery would only hide it.
        raise WrongInterpreterError(wrong_interpreter_message(error)) \
            from None
