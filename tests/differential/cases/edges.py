"""Parameter edges: values at and beyond the edges of their ranges, and
extreme magnitudes.
"""

from .common import Case, INDEX, PARAMETER_NAMES, files_for, shortest
from .realistic import realistic_parameters, weather


EDGE_VALUES = {
    "imperviousFraction": [0, 1, 0.999999, -0.5, 2],
    "initialMoistureRatio": [0, 1, 1.5, 3, -0.5],
    "upperTensionCapacity": [0, 1e-300, 1e300],
    "lowerTensionCapacity": [0, 1e-300, 1e300],
    "deepTensionCapacity": [0, 1e-300, 1e300],
    "tensionCurveExponent": [0, -1, -0.5, -2, 10, 1e-300],
    "evaporationFactor": [0, 100, -1, 1e300],
    "deepEvaporationFactor": [0, 1, 2, -0.5],
    "freeWaterCapacity": [0, 1e-300, 1e300, -5],
    "freeWaterCurveExponent": [0, -1, -0.5, -2, 10],
    "interflowOutflowRate": [0, 1, 0.7, -0.2],
    "groundwaterOutflowRate": [0, 1, 0.7, -0.2],
    "groundwaterRecession": [0, 1, 1.2, -1],
    "interflowRecession": [0, 1, 1.2, -1],
}


def edge_parameters(rng):
    par = realistic_parameters(rng)
    changed = rng.sample(PARAMETER_NAMES, rng.choice([1, 1, 2, 3, 5]))
    for name in changed:
        par[INDEX[name]] = rng.choice(EDGE_VALUES[name])
    n = rng.randint(10, 150)
    return Case("edge parameters", "realistic run with " + ", ".join(
        "%s=%r" % (name, par[INDEX[name]]) for name in changed),
        files_for(rng, par, weather(rng, n, storminess=0.08)))


SPECIAL_VALUES = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 1e308, -1e308, 1.7976931348623157e308,
                  1e-308, 5e-324, 1e-300, 1e300, 1e154, -1e154, 3.0]


def extreme(rng):
    """Values whose arithmetic overflows, underflows or meets 0/0, so that
    infinities and NaN travel through the state."""
    def value(typical):
        return rng.choice(SPECIAL_VALUES) if rng.random() < 0.3 else typical
    par = [value(v) for v in realistic_parameters(rng)]
    n = rng.randint(1, 50)
    steps = [(value(p), value(e), value(q)) for p, e, q in weather(rng, n, storminess=0.1)]
    return Case("extreme", "special values in parameters and forcing",
                files_for(rng, par, steps, style=shortest))
