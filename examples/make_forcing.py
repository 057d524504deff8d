#!/usr/bin/python3
"""Writes a plausible hourly forcing file for tamru ("data.txt" format).

Weather alternates between dry spells and storms. Most dry spells last a
day to a few days, one in eight is stretched into a drought of one to three
weeks; a storm lasts a few hours to a day and drops a gamma-distributed
depth, heaviest in its middle. Pan evaporation follows the sun: nothing at night, a sine-shaped
day whose total follows the season, damped under rain and cloud. The
observed discharge is a gauge-like response of the catchment: a quick and a
slow reservoir fed by the rain, with a little measurement noise.

The same seed and step count always give the same file.
"""

import argparse
import math
import random
import sys

HOURS_PER_DAY = 24
DAYS_PER_YEAR = 365

# Dry spells (h): exponential, one in eight stretched into a long drought.
MEAN_DRY_SPELL = 60.0
SHORTEST_DRY_SPELL = 6
LONG_DROUGHT_CHANCE = 0.125
LONG_DROUGHT_STRETCH = 5.0

# Storms: duration (h) and total depth (mm, gamma: mean shape × scale).
MEAN_STORM_HOURS = 9.0
SHORTEST_STORM = 2
STORM_DEPTH_SHAPE = 1.3
STORM_DEPTH_SCALE = 11.0

# Daily pan evaporation (mm): mean, seasonal swing, day of the peak.
MEAN_DAILY_PAN = 3.5
SEASONAL_PAN_SWING = 2.5
PEAK_PAN_DAY = 190
SUNRISE_HOUR = 6
DAYLIGHT_HOURS = 12
RAIN_DAMPING = 0.3

# Gauge response (m³/s): quick and slow reservoirs and their gains per mm.
QUICK_RECESSION = 0.85
QUICK_GAIN = 0.9
SLOW_RECESSION = 0.998
SLOW_GAIN = 0.006
START_BASEFLOW = 0.8
GAUGE_NOISE = 0.04


def dry_spell_hours(rng):
    hours = SHORTEST_DRY_SPELL + rng.expovariate(1.0 / MEAN_DRY_SPELL)
    if rng.random() < LONG_DROUGHT_CHANCE:
        hours *= LONG_DROUGHT_STRETCH
    return int(hours)


def storm_rain(rng):
    """Hourly depths (mm) of one storm, heaviest around its middle."""
    hours = SHORTEST_STORM + int(rng.expovariate(1.0 / MEAN_STORM_HOURS))
    depth = rng.gammavariate(STORM_DEPTH_SHAPE, STORM_DEPTH_SCALE)
    weights = [math.sin(math.pi * (h + 0.5) / hours) * rng.expovariate(1.0)
               for h in range(hours)]
    total = sum(weights)
    return [depth * w / total for w in weights]


def rainfall(rng, steps):
    rain = []
    while len(rain) < steps:
        rain.extend([0.0] * dry_spell_hours(rng))
        rain.extend(storm_rain(rng))
    return rain[:steps]


def pan_evaporation(rng, step, start_day, rain):
    day = start_day + step // HOURS_PER_DAY
    hour = step % HOURS_PER_DAY
    daylight = hour - SUNRISE_HOUR
    if not 0 <= daylight < DAYLIGHT_HOURS:
        return 0.0
    season = math.cos(2 * math.pi * (day - PEAK_PAN_DAY) / DAYS_PER_YEAR)
    daily = MEAN_DAILY_PAN + SEASONAL_PAN_SWING * season
    # The hourly values of a sine-shaped day add up to the daily total.
    sun = math.sin(math.pi * (daylight + 0.5) / DAYLIGHT_HOURS)
    hourly = daily * math.pi / (2 * DAYLIGHT_HOURS) * sun
    cloud = rng.uniform(0.7, 1.1)
    return hourly * cloud * (RAIN_DAMPING if rain > 0 else 1.0)


def write_forcing(out, steps, seed, start_day):
    rng = random.Random(seed)
    rain = rainfall(rng, steps)
    quick, slow = 0.0, START_BASEFLOW
    out.write("%d\n" % steps)
    lines = []
    for step, p in enumerate(rain):
        p = round(p, 1)
        e0 = pan_evaporation(rng, step, start_day, p)
        quick = QUICK_RECESSION * quick + QUICK_GAIN * p
        slow = SLOW_RECESSION * slow + SLOW_GAIN * p
        observed = (quick + slow) * rng.lognormvariate(0.0, GAUGE_NOISE)
        lines.append("%.1f %.2f %.2f\n" % (p, e0, observed))
        if len(lines) == 10000:
            out.write("".join(lines))
            lines = []
    out.write("".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--steps", type=int, default=1008,
                        help="hourly steps (default 1008, six weeks)")
    parser.add_argument("--seed", type=int, default=11,
                        help="seed of the weather (default 11)")
    parser.add_argument("--start-day", type=int, default=152,
                        help="day of the year of the first step "
                             "(default 152, early June)")
    parser.add_argument("output", nargs="?",
                        help="file to write (default standard output)")
    args = parser.parse_args()
    if args.output:
        with open(args.output, "w") as out:
            write_forcing(out, args.steps, args.seed, args.start_day)
    else:
        write_forcing(sys.stdout, args.steps, args.seed, args.start_day)


if __name__ == "__main__":
    main()
