"""Realistic runs: plausible parameters over generated weather with storms
and dry spells, and the occasional long run.
"""

import math

from .common import Case, files_for


def realistic_parameters(rng):
    interflow = rng.uniform(0.05, 0.5)
    return [
        rng.choice([0.0, rng.uniform(0.0, 0.1)]),                 # impervious
        rng.choice([0.0, 1.0, rng.uniform(0.0, 1.0), rng.uniform(0.3, 0.9)]),
        rng.uniform(5, 30), rng.uniform(50, 100), rng.uniform(10, 80),
        rng.uniform(0.1, 0.5),
        rng.uniform(0.6, 1.3), rng.uniform(0.05, 0.25),
        rng.uniform(5, 60), rng.uniform(0.5, 2.0),
        interflow, rng.uniform(0.02, 0.7 - interflow),
        rng.uniform(0.9, 0.999), rng.uniform(0.3, 0.95),
    ]


def weather(rng, n, storminess=None):
    """Hourly precipitation, pan evaporation and observed discharge with
    storms, drizzle and dry spells."""
    storminess = rng.uniform(0.005, 0.06) if storminess is None else storminess
    evaporation_peak = rng.uniform(0.05, 0.7)
    hour = rng.randrange(24)
    storm_left, intensity = 0, 0.0
    steps = []
    observed = rng.uniform(0.5, 20)
    for _ in range(n):
        if storm_left == 0 and rng.random() < storminess:
            storm_left = rng.randint(1, 30)
            intensity = rng.expovariate(1 / rng.choice([0.5, 2.0, 6.0, 15.0]))
        if storm_left:
            storm_left -= 1
            rain = max(0.0, rng.gauss(intensity, intensity * 0.7))
        else:
            rain = 0.0 if rng.random() < 0.97 else rng.uniform(0, 0.4)
        daylight = math.sin(math.pi * (hour - 6) / 12) if 6 <= hour <= 18 else 0.0
        evaporation = max(0.0, evaporation_peak * daylight * (0.3 if storm_left else 1.0))
        observed = max(0.0, observed * rng.uniform(0.9, 1.05) + rain * rng.uniform(0, 3))
        steps.append((round(rain, rng.choice([1, 2, 6])), round(evaporation, 2), round(observed, 3)))
        hour = (hour + 1) % 24
    return steps


def realistic(rng):
    n = rng.randint(24, 400)
    return Case("realistic", "plausible parameters, %d hours of weather" % n,
                files_for(rng, realistic_parameters(rng), weather(rng, n)))


def long_run(rng):
    n = rng.choice([1598, 1599, 1600, 1601, 1615, 2000, 2500, 4000, 5000, 30000])
    steps = weather(rng, n)
    supplied = n if rng.random() < 0.6 else rng.randint(1, 200)
    return Case("long", "%d steps, %d of them in the file" % (n, supplied),
                files_for(rng, realistic_parameters(rng), steps[:supplied], n=n))
