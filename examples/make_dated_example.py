#!/usr/bin/python3
"""Writes the dated example record (dated.csv): three years of hourly
weather from the example's weather generator, 2021-01-01 to 2023-12-31, and
an "observed" discharge that is the model's own for a plausible parameter
set (dated-var.txt) with gauge noise and two gauge outages.

The discharge therefore carries the model's water balance, evaporation
losses included, and a calibration can find it inside the default bounds.
Needs the Python package tamru (built: PYTHONPATH=build/pytamru). The same
seed always gives the same file.
"""

import argparse
import io
import os
import random
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_forcing  # noqa: E402  (the example's weather generator)
import tamru  # noqa: E402

START = "2021-01-01T00:00"
STEPS = 3 * 365 * 24  # 2021 to 2023, no leap day
NOISE = 0.05  # gauge error, lognormal
# Gauge outages (first step counted from 1, hours): no observation.
OUTAGES = ((4000, 30), (20000, 12))


def weather(seed):
    """Precipitation and pan evaporation as the generator writes them."""
    text = io.StringIO()
    make_forcing.write_forcing(text, STEPS, seed, start_day=0)
    rows = [line.split() for line in text.getvalue().splitlines()[1:]]
    return [row[0] for row in rows], [row[1] for row in rows]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=2021)
    parser.add_argument("folder", nargs="?",
                        default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()
    rain, pan = weather(args.seed)
    parameters = tamru.Parameters.read(os.path.join(args.folder,
                                                    "dated-var.txt"))
    discharge = tamru.simulate(parameters, numpy.array(rain, dtype=float),
                               numpy.array(pan, dtype=float))
    rng = random.Random(args.seed)
    missing = {start + k for start, hours in OUTAGES for k in range(hours)}
    times = tamru.forcing.hourly_index(START, STEPS)
    lines = ["time,P,E,Q\n"]
    for step, (time, p, e, q) in enumerate(
            zip(times, rain, pan, numpy.asarray(discharge)), start=1):
        observed = q * rng.lognormvariate(0.0, NOISE)
        cell = "" if step in missing else "%.4g" % observed
        lines.append("%s,%s,%s,%s\n" % (time.strftime("%Y-%m-%dT%H:%M"), p,
                                        e, cell))
    with open(os.path.join(args.folder, "dated.csv"), "w") as out:
        out.write("".join(lines))


if __name__ == "__main__":
    main()
