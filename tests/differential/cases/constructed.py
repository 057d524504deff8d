"""Constructed boundaries: forcing searched so that a test of the stages
holds with equality, or is decided by the last bit.
"""

import math

from .common import Case, INDEX, files_for, shortest
from .realistic import realistic_parameters, weather


def neighbours(x, count=4):
    """x and the doubles up to `count` places either side of it."""
    found = [x]
    up = down = x
    for _ in range(count):
        up, down = math.nextafter(up, math.inf), math.nextafter(down, -math.inf)
        found += [up, down]
    return found


def search_forcing(candidates, holds):
    for value in candidates:
        if holds(value):
            return value
    return None


class Scenario:
    """A parameter set and leading steps built to meet one boundary exactly,
    followed by a stretch of ordinary weather."""

    def __init__(self, rng):
        self.rng = rng
        self.par = realistic_parameters(rng)
        self.steps = []

    def set(self, **named):
        for name, value in named.items():
            self.par[INDEX[name]] = float(value)

    def get(self, name):
        return self.par[INDEX[name]]

    def start(self, name):
        """Start value of a storage: initialMoistureRatio times capacity."""
        return self.get("initialMoistureRatio") * self.get(name)

    def case(self, description):
        tail = weather(self.rng, self.rng.randint(0, 40)) if self.rng.random() < 0.8 else []
        files = files_for(self.rng, self.par, self.steps + tail, style=shortest)
        return Case("constructed", description, files)


def full_layers_off_by_rounding(rng):
    s = Scenario(rng)
    triple = (24.24, 92.62, 36.5651)
    if rng.random() < 0.6:
        for _ in range(1000):
            a, b, c = (round(rng.uniform(1, 150), rng.randint(1, 4)) for _ in range(3))
            if (c + b) + a != (a + b) + c:
                triple = (a, b, c)
                break
    s.set(initialMoistureRatio=1, upperTensionCapacity=triple[0],
          lowerTensionCapacity=triple[1], deepTensionCapacity=triple[2])
    quiet = [(0, 0, 1)] * rng.randint(0, 2)
    s.steps = quiet + [(0, rng.choice([0, 0.2, 1]), 1), (rng.choice([0, 3]), 0, 1)]
    return s.case("full layers %r summing off capacity, then a dry step" % (triple,))


def upper_meets_demand_exactly(rng):
    s = Scenario(rng)
    s.set(initialMoistureRatio=rng.choice([0, 0.3, 1]))
    rain = rng.choice([0.0, 0.7, 2.5])
    target = s.start("upperTensionCapacity") + rain
    factor = s.get("evaporationFactor")
    E0 = search_forcing(neighbours(target / factor), lambda e: factor * e == target)
    if E0 is None:
        s.set(evaporationFactor=1)
        E0 = target
    s.steps = [(rain, E0, 1)]
    return s.case("upper layer plus rain equal to the demand")


def lower_at_deep_factor_boundary(rng):
    s = Scenario(rng)
    ratio = s.get("deepEvaporationFactor")
    s.set(initialMoistureRatio=ratio)
    s.steps = [(0, s.start("upperTensionCapacity") + rng.uniform(0.5, 200), 1)]
    return s.case("lower layer exactly deepEvaporationFactor x capacity (test 1 only)")


def second_test_at_equality(rng):
    for _ in range(200):
        s = Scenario(rng)
        s.set(initialMoistureRatio=rng.uniform(0.05, 0.9), evaporationFactor=1)
        C = s.get("deepEvaporationFactor")
        upper, lower = s.start("upperTensionCapacity"), s.start("lowerTensionCapacity")
        if not C * s.get("lowerTensionCapacity") > lower:
            continue
        E0 = search_forcing(neighbours(lower / C + upper, 8),
                            lambda e: (e - upper) * C == lower)
        if E0 is not None:
            s.steps = [(0, E0, 1)]
            return s.case("remaining demand x deepEvaporationFactor equal to the lower layer")
    return lower_at_deep_factor_boundary(rng)


def both_first_and_third_tests(rng):
    s = Scenario(rng)
    s.set(initialMoistureRatio=rng.choice([1, 0.95]),
          deepEvaporationFactor=rng.choice([0.5, 0.9, 1, 2]))
    demand = s.get("lowerTensionCapacity") * rng.uniform(1.01, 4) / s.get("deepEvaporationFactor")
    s.steps = [(0, demand / s.get("evaporationFactor") + s.start("upperTensionCapacity"), 1)] * rng.randint(1, 4)
    return s.case("wet lower layer and a demand beyond it: tests 1 and 3 both hold")


def net_rainfall_exactly_zero(rng):
    s = Scenario(rng)
    s.set(evaporationFactor=1, initialMoistureRatio=rng.choice([0, 0.5, 1]))
    amount = rng.choice([0.0, 0.3, 1.5, 7.0])
    s.steps = [(amount, amount, 1)] * rng.randint(1, 3)
    return s.case("rain equal to the demand: net rainfall 0")


def free_water_exactly_at_peak(rng):
    s = Scenario(rng)
    s.set(initialMoistureRatio=0)
    peak = (1 + s.get("freeWaterCurveExponent")) * s.get("freeWaterCapacity")
    s.steps = [(peak, 0, 1)]
    return s.case("empty free storage, net rainfall equal to its peak")


def free_water_full_or_over(rng):
    s = Scenario(rng)
    s.set(initialMoistureRatio=rng.choice([1, 1, 1.2, 2]),
          freeWaterCurveExponent=rng.choice([0, 0.5, 1, 1.5]))
    s.steps = [(rng.choice([0.5, 5, 30]), 0, 1), (0, 0.3, 1), (4, 0, 1)]
    return s.case("free storage at or above capacity, then rain")


def exact_full_tension(rng):
    s = Scenario(rng)
    s.set(initialMoistureRatio=1, upperTensionCapacity=rng.choice([8, 16, 20]),
          lowerTensionCapacity=rng.choice([64, 80]), deepTensionCapacity=rng.choice([32, 40]),
          evaporationFactor=1)
    s.steps = [(p, p, 1) for p in (0, 2, 0.5)] + [(rng.choice([3, 10, 100]), 0, 1)]
    return s.case("layers exactly at capacity: no spill at equality, then spills")


def storages_above_capacity(rng):
    s = Scenario(rng)
    s.set(initialMoistureRatio=rng.choice([1.2, 2, 5]))
    s.steps = [(rng.choice([0, 5, 50]), rng.choice([0, 0.5]), 1) for _ in range(3)]
    return s.case("every storage starting above capacity (deep cap, spills)")


def long_dry_spell(rng):
    s = Scenario(rng)
    s.set(initialMoistureRatio=rng.choice([0, 0.1]))
    s.steps = [(0, rng.uniform(0.2, 0.8), 1) for _ in range(rng.randint(20, 120))]
    s.steps.append((rng.uniform(5, 60), 0, 1))
    return s.case("empty layers in a long dry spell: deep layer goes negative")


def single_pulse(rng):
    s = Scenario(rng)
    s.set(groundwaterRecession=rng.choice([0, 1, 0.5]), interflowRecession=rng.choice([0, 1, 0.5]),
          imperviousFraction=rng.choice([0, 0.3, 1]))
    lead = [(0, 0, 1)] * rng.randint(0, 5)
    s.steps = lead + [(rng.choice([1, 10, 80]), 0, 1)] + [(0, 0, 1)] * rng.randint(0, 25)
    return s.case("one rain pulse amid still hours, recession 0/0.5/1")


def degenerate_curves(rng):
    s = Scenario(rng)
    choice = rng.choice([
        dict(freeWaterCapacity=0), dict(imperviousFraction=1),
        dict(imperviousFraction=1, upperTensionCapacity=0, lowerTensionCapacity=0,
             deepTensionCapacity=0),
        dict(tensionCurveExponent=-1), dict(freeWaterCurveExponent=-1),
        dict(tensionCurveExponent=0, freeWaterCurveExponent=0),
        dict(upperTensionCapacity=0, lowerTensionCapacity=0, deepTensionCapacity=0),
        dict(lowerTensionCapacity=0), dict(evaporationFactor=0, deepEvaporationFactor=0),
    ])
    s.set(**choice)
    s.steps = weather(rng, rng.randint(5, 60), storminess=0.2)
    return s.case("degenerate curve: %r" % choice)


def no_evaporation_test_holds(rng):
    """With deepEvaporationFactor 0 and an overdrawn lower layer, an
    infinite demand makes every evaporation test compare a NaN: the lower
    and deep evaporation of the step before stand."""
    s = Scenario(rng)
    factor = rng.choice([10.0, 1e10])
    s.set(deepEvaporationFactor=0, evaporationFactor=factor,
          initialMoistureRatio=rng.choice([0.5, 1]))
    overdraw = s.start("upperTensionCapacity") + rng.uniform(1.5, 3) * s.get("lowerTensionCapacity")
    s.steps = [(0, overdraw / factor, 1), (rng.choice([0, 0.5]), 1e308, 1)]
    s.steps += [(rng.choice([0, 2, 10]), 0.1, 1) for _ in range(rng.randint(1, 4))]
    return s.case("an infinite demand after an overdrawn lower layer: no evaporation test holds")


SCENARIOS = [no_evaporation_test_holds, full_layers_off_by_rounding, upper_meets_demand_exactly,
             lower_at_deep_factor_boundary, second_test_at_equality,
             both_first_and_third_tests, net_rainfall_exactly_zero,
             free_water_exactly_at_peak, free_water_full_or_over, exact_full_tension,
             storages_above_capacity, long_dry_spell, single_pulse, degenerate_curves]


def constructed(rng):
    return rng.choice(SCENARIOS)(rng)
