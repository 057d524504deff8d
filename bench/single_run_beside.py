#!/usr/bin/python3
"""The single run (runModel) of this build beside another build's.

Usage: single_run_beside.py BUILD_DIR BASELINE_BUILD_DIR [TURNS]

Each build's Python module times its C++ entry alone
(`_tamru._run_model_seconds`: runModel with the example parameters into a
new array, the best wall time of 5) on the example generator's weather over
17,520 and 1,000,000 steps, in a process of its own; the two builds take
turns TURNS times (5 by default), so that both see the machine alike. Prints
the best ns a step of each and the median of the ratios of the turns.
"""

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

root = pathlib.Path(__file__).resolve().parent.parent
STEPS = (17520, 1000000)

RUN_SCRIPT = """
import sys
import numpy
import tamru
data = numpy.load(sys.argv[1])
par = tamru.Parameters.read(sys.argv[2])
print(tamru._tamru._run_model_seconds(tuple(par), data["p"], data["e"], 5))
"""


def run_seconds(build, arrays):
    done = subprocess.run(
        [sys.executable, "-c", RUN_SCRIPT, arrays, root / "examples/var.txt"],
        check=True, capture_output=True, text=True,
        env={**os.environ, "PYTHONPATH": str(pathlib.Path(build) / "pytamru")})
    return float(done.stdout)


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    build, baseline = sys.argv[1], sys.argv[2]
    turns = int(sys.argv[3]) if len(sys.argv) == 4 else 5
    import numpy
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "data.txt")
        subprocess.run([sys.executable, str(root / "examples/make_forcing.py"),
                        "--steps", str(max(STEPS)), data], check=True)
        table = numpy.loadtxt(data, skiprows=1)
        for steps in STEPS:
            arrays = os.path.join(folder, f"forcing-{steps}.npz")
            numpy.savez(arrays, p=numpy.ascontiguousarray(table[:steps, 0]),
                        e=numpy.ascontiguousarray(table[:steps, 1]))
            this, before = [], []
            for _ in range(turns):
                this.append(run_seconds(build, arrays) / steps * 1e9)
                before.append(run_seconds(baseline, arrays) / steps * 1e9)
            ratio = statistics.median(a / b for a, b in zip(this, before))
            print(f"runModel, {steps} steps, best of {turns} turns: "
                  f"{min(this):.1f} ns a step, {baseline}: "
                  f"{min(before):.1f} ns a step; median ratio of the turns "
                  f"{ratio:.2f} (load {os.getloadavg()[0]:.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
