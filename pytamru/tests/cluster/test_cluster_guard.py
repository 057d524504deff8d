"""A script that calls the cluster without the guard: each worker process
of the local cluster runs the script again as it starts. The call stops
within a minute with a message that shows the guard, and never more than
the workers and a few processes run; with the guard, the same script
works."""

import os
import signal
import subprocess
import sys
import time

import pytest

from cluster_support import TIMEOUT

WORKERS = 2
# Besides the script's own process and its workers: multiprocessing's
# resource tracker.
FEW_MORE = 2

CALL = ('run = cluster.regional(%r, output=%r, method="dds", budget=20, '
        'workers=%d, progress=False)\nprint("calibrated", run.computed)\n')


def processes_in_session(session):
    """The processes of a session, from /proc."""
    count = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rpartition(")")[2].split()
        except OSError:
            continue
        # After the name: state, parent, group, session.
        count += int(fields[3]) == session
    return count


def run_script(path):
    """Runs the script in a session of its own; its exit status, output
    and the most processes seen in the session at once."""
    script = subprocess.Popen([sys.executable, str(path)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, start_new_session=True)
    most = 0
    deadline = time.monotonic() + TIMEOUT + 30
    try:
        while script.poll() is None and time.monotonic() < deadline:
            most = max(most, processes_in_session(script.pid))
            time.sleep(0.05)
    finally:
        if script.poll() is None:
            os.killpg(script.pid, signal.SIGKILL)
        out, err = script.communicate()
    return script.returncode, out, err, most


@pytest.mark.parametrize("guarded", [False, True])
def test_a_script_without_the_guard_stops_with_a_message(
        tmp_path, catchments, guarded):
    call = CALL % (str(catchments), str(tmp_path / "results"), WORKERS)
    if guarded:
        call = 'if __name__ == "__main__":\n' + "".join(
            "    " + line + "\n" for line in call.splitlines())
    script = tmp_path / "script.py"
    script.write_text("import tamru.cluster as cluster\n" + call)

    started = time.monotonic()
    status, out, err, most = run_script(script)

    assert time.monotonic() - started < TIMEOUT
    assert most <= 1 + WORKERS + FEW_MORE
    if guarded:
        assert status == 0, err
        assert out == "calibrated 4\n"
    else:
        assert status == 1
        assert out == ""
        assert err.rstrip().endswith(
            'Put the script\'s work under the guard, so that it runs '
            'once:\n\n    if __name__ == "__main__":\n        run = '
            'cluster.regional(...)')
