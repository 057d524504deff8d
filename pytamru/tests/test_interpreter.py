"""An interpreter that cannot use the package is told which one it was
built for, and what to do, instead of failing inside it."""

import subprocess
import sys

import pytest

from tamru._built_for import INTERPRETER

# Run in a fresh interpreter: a finder ahead of the others hides a module as
# a missing one would be; sys.executable stands for the interpreter run.
SCRIPT = """
import sys

class Hide:
    def find_spec(self, name, path=None, target=None):
        if name == {hidden!r} or name.startswith({hidden!r} + "."):
            raise ModuleNotFoundError(f"No module named {{name!r}}", name=name)

sys.meta_path.insert(0, Hide())
sys.executable = {executable!r}
try:
    import tamru
except ImportError as error:
    print(type(error).__name__, error, sep=": ")
"""

OTHER = "/opt/other/bin/python3"


def import_message(hidden, executable):
    result = subprocess.run(
        [sys.executable, "-c",
         SCRIPT.format(hidden=hidden, executable=executable)],
        capture_output=True, text=True, check=True)
    assert result.stderr == ""
    return result.stdout


@pytest.mark.parametrize("hidden", ["numpy", "pandas", "tamru._tamru"])
def test_another_interpreter_is_told_which_to_run(hidden):
    message = import_message(hidden, OTHER)
    assert message.startswith(
        f"WrongInterpreterError: tamru was built for {INTERPRETER} (Python ")
    assert f"; {OTHER} (Python " in message
    assert f"No module named '{hidden}'" in message
    assert f"Run {INTERPRETER} instead: {INTERPRETER} -m tamru" in message


@pytest.mark.parametrize("hidden", ["numpy", "tamru._tamru"])
def test_the_built_for_interpreter_is_told_what_is_missing(hidden):
    message = import_message(hidden, INTERPRETER)
    assert message.startswith(
        f"WrongInterpreterError: tamru cannot be loaded by {INTERPRETER}, "
        "the interpreter it was built for: ")
    assert f"No module named '{hidden}'" in message
    assert "python3-numpy, python3-pandas" in message


def test_nothing_hidden_imports_cleanly():
    assert import_message("nothing", INTERPRETER) == ""

