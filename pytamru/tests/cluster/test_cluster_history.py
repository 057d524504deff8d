"""The history a results file gives: when, and the command line as it was
typed."""

import datetime

import pytest

import tamru
from tamru.cluster.history import source_and_history

PYTHON = "/usr/bin/python3"


@pytest.mark.parametrize("argv, typed", [
    (["/usr/lib/python3/dist-packages/tamru/__main__.py", "regional",
      "my catchments", "--budget", "500"],
     "/usr/bin/python3 -m tamru regional 'my catchments' --budget 500"),
    (["run_ensemble.py", "--samples", "10"],
     "/usr/bin/python3 run_ensemble.py --samples 10"),
    (["-c"], "/usr/bin/python3 -c"),
    ([], "/usr/bin/python3"),
], ids=["module", "script", "command", "interactive"])
def test_history_gives_the_time_and_the_command_line(argv, typed):
    now = datetime.datetime(2026, 12, 14, 9, 5, 7,
                            tzinfo=datetime.timezone.utc)
    assert source_and_history(now, argv, PYTHON) == {
        "source": "tamru " + tamru.__version__,
        "history": "2026-12-14T09:05:07Z: " + typed}
