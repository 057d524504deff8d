#!/usr/bin/python3
"""Writes the snowy example record (snowy.csv): four years of hourly
weather with cold winters, 2019-01-01 to 2022-12-31, and an "observed"
discharge that is the model's own, run through the snow routine with the
parameters of snowy-var.txt, with gauge noise.

Precipitation and pan evaporation come from the example's weather
generator; the air temperature (T, degC) has a seasonal cycle from -9 degC
in late January to 15 degC in late July, a daily cycle of 8 K and weather
that lasts some days. Needs tamru-fit (built: build/fit/tamru-fit, or the
program named by TAMRU_FIT_BINARY). The same seed always gives the same
file.
"""

import argparse
import io
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_forcing  # noqa: E402  (the example's weather generator)

HERE = os.path.dirname(os.path.abspath(__file__))
FIRST_YEAR = 2019
YEARS = 4
NOISE = 0.05  # gauge error, lognormal


def hours_of(year):
    return (366 if year % 4 == 0 else 365) * 24


def temperature(rng, steps):
    """Seasonal and daily cycles with weather persisting over days."""
    values = []
    weather = 0.0
    hour_of_year = 0
    year = FIRST_YEAR
    for step in range(steps):
        if hour_of_year == hours_of(year):
            hour_of_year, year = 0, year + 1
        day = hour_of_year / 24
        season = 3 - 12 * math.cos(2 * math.pi * (day - 25) / 365.25)
        daily = 4 * math.cos(2 * math.pi * ((step % 24) - 15) / 24)
        weather = 0.995 * weather + rng.gauss(0, 0.3)
        values.append(round(season + daily + weather, 2))
        hour_of_year += 1
    return values


def times(steps):
    out = []
    year, hour = FIRST_YEAR, 0
    days_in = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    month, day = 1, 1
    for _ in range(steps):
        out.append("%04d-%02d-%02dT%02d:00" % (year, month, day, hour))
        hour += 1
        if hour == 24:
            hour, day = 0, day + 1
            length = days_in[month - 1] + (month == 2 and year % 4 == 0)
            if day > length:
                day, month = 1, month + 1
                if month > 12:
                    month, year = 1, year + 1
    return out


def weather(seed, steps):
    text = io.StringIO()
    make_forcing.write_forcing(text, steps, seed, start_day=0)
    rows = [line.split() for line in text.getvalue().splitlines()[1:]]
    return [row[0] for row in rows], [row[1] for row in rows]


def simulated_discharge(program, csv_text, parameters):
    with tempfile.TemporaryDirectory() as folder:
        forcing = os.path.join(folder, "forcing.csv")
        series = os.path.join(folder, "series.csv")
        with open(forcing, "w") as out:
            out.write(csv_text)
        subprocess.run([program, "simulate", "--snow", "--forcing", forcing,
                        "-p", parameters, "--output", series], check=True)
        with open(series) as rows:
            return [float(line.split(",")[1]) for line in rows.readlines()[1:]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=2019)
    parser.add_argument("folder", nargs="?", default=HERE)
    args = parser.parse_args()
    program = os.environ.get("TAMRU_FIT_BINARY", os.path.join(
        HERE, "..", "build", "fit", "tamru-fit"))
    steps = sum(hours_of(FIRST_YEAR + k) for k in range(YEARS))
    rain, pan = weather(args.seed, steps)
    rng = random.Random(args.seed)
    air = temperature(rng, steps)
    stamps = times(steps)
    rows = ["%s,%s,%s,,%s\n" % row for row in zip(stamps, rain, pan, air)]
    discharge = simulated_discharge(
        program, "time,P,E,Q,T\n" + "".join(rows),
        os.path.join(args.folder, "snowy-var.txt"))
    lines = ["time,P,E,Q,T\n"]
    for time, p, e, q, t in zip(stamps, rain, pan, discharge, air):
        observed = q * rng.lognormvariate(0.0, NOISE)
        lines.append("%s,%s,%s,%.4g,%s\n" % (time, p, e, observed, t))
    with open(os.path.join(args.folder, "snowy.csv"), "w") as out:
        out.write("".join(lines))


if __name__ == "__main__":
    main()
