"""Generated input directories for the differential run of tamru.

Every case is a function of (seed, index) alone, so any one case can be made
again without the others.  A case is a name, a short description and the
files of its working directory: bytes for a file, DIRECTORY for a directory
standing where the program expects a file, and no entry for a missing file.
"""

import decimal
import math
import random

DIRECTORY = object()

PARAMETER_NAMES = (
    "imperviousFraction", "initialMoistureRatio", "upperTensionCapacity",
    "lowerTensionCapacity", "deepTensionCapacity", "tensionCurveExponent",
    "evaporationFactor", "deepEvaporationFactor", "freeWaterCapacity",
    "freeWaterCurveExponent", "interflowOutflowRate", "groundwaterOutflowRate",
    "groundwaterRecession", "interflowRecession")
INDEX = {name: k for k, name in enumerate(PARAMETER_NAMES)}


class Case:
    def __init__(self, category, description, files):
        self.category = category
        self.description = description
        self.files = files


# ------------------------------------------------------------ number text

def shortest(x):
    """The shortest text that reads back as exactly x."""
    return repr(float(x))


def text_styles(rng):
    """A way of writing decimals, as different data loggers would."""
    return rng.choice([
        shortest,
        lambda x: "%.1f" % x,
        lambda x: "%.2f" % x,
        lambda x: "%.3f" % x,
        lambda x: "%g" % x,
        lambda x: "%.17g" % x,
        lambda x: "%.4e" % x,
        lambda x: "%.3E" % x,
    ])


def exact_or_styled(rng, style):
    """Mostly the given style; now and then another spelling of the same
    number, so the reader meets "5.", ".5", "+5" and exponents."""
    def spell(x):
        x = float(x)
        roll = rng.random()
        if roll < 0.85 or not math.isfinite(x):
            return style(x)
        text = shortest(x)
        if text.endswith(".0") and roll < 0.9:
            return text[:-1]  # "5."
        if text.startswith("0.") and roll < 0.95:
            return text[1:]  # ".5"
        if text.startswith("-0.") and roll < 0.95:
            return "-" + text[2:]  # "-.5"
        if roll < 0.97 and not text.startswith("-"):
            return "+" + text
        return "%.17e" % x
    return spell


class Layout:
    """How the tokens of a file are separated."""

    def __init__(self, rng):
        self.rng = rng
        self.kind = rng.choice(["lines", "lines", "lines", "crlf", "tabs",
                                "one line", "ragged", "odd white space"])
        self.final = rng.choice(["\n", "\n", "\r\n", "", " ", "\n\n"])

    def join_rows(self, rows):
        rng = self.rng
        if self.kind == "lines":
            text = "\n".join(" ".join(r) for r in rows)
        elif self.kind == "crlf":
            text = "\r\n".join(" ".join(r) for r in rows)
        elif self.kind == "tabs":
            text = "\n".join("\t".join(r) for r in rows)
        elif self.kind == "one line":
            text = " ".join(" ".join(r) for r in rows)
        elif self.kind == "ragged":
            tokens = [t for r in rows for t in r]
            text = "".join(t + rng.choice([" ", "  ", "\n", "\t", " \n "]) for t in tokens).rstrip()
        else:
            tokens = [t for r in rows for t in r]
            text = "".join(t + rng.choice([" ", "\v", "\f", "\r", "\t\t", "\r\n\n"]) for t in tokens).rstrip()
            text = rng.choice(["", " ", "\n", "\v\f "]) + text
        return (text + self.final).encode("ascii")


def forcing_rows(n_text, steps, spell):
    return [[n_text]] + [[spell(p), spell(e), spell(q)] for p, e, q in steps]


def parameter_rows(par, spell, rng):
    tokens = [spell(v) for v in par]
    if rng.random() < 0.5:
        return [tokens]
    return [[t] for t in tokens]


def files_for(rng, par, steps, n=None, style=None):
    """The two input files for parameters and steps, written in one of the
    layouts, sometimes over a stale result file."""
    style = style or text_styles(rng)
    spell = exact_or_styled(rng, style)
    n = len(steps) if n is None else n
    layout = Layout(rng)
    files = {
        "data.txt": layout.join_rows(forcing_rows(str(n), steps, spell)),
        "var.txt": Layout(rng).join_rows(parameter_rows(par, spell, rng)),
    }
    if rng.random() < 0.2:
        files["result.txt"] = b"stale\nresult\n"
    return files


# ------------------------------------------------------------ realistic runs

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


# ------------------------------------------------------------ exact grids

def dyadic(rng):
    """Parameters and forcing on coarse binary fractions: sums and products
    stay exact, so the equalities at branch boundaries happen often."""
    pick = rng.choice
    par = [pick([0, 0, 0.25, 0.5, 1]), pick([0, 0.5, 1, 1, 1.5, 0.75]),
           pick([0, 2, 4, 8, 16]), pick([0, 4, 8, 16, 32]), pick([0, 4, 8, 16, 32]),
           pick([0, 0, 1, 0.5, 3]), pick([0, 0.5, 1, 1, 2]), pick([0, 0.25, 0.5, 0.75, 1]),
           pick([0, 4, 8, 16]), pick([0, 0, 1, 3]), pick([0, 0.25, 0.5]),
           pick([0, 0.25, 0.5]), pick([0, 0.5, 0.75, 1]), pick([0, 0.5, 0.75, 1])]
    amounts = [0, 0, 0, 0.5, 1, 2, 4, 8, 16, 32, 64]
    n = rng.randint(1, 60)
    steps = [(pick(amounts), pick(amounts[:8]), pick([0, 1, 2.5])) for _ in range(n)]
    return Case("dyadic", "parameters and forcing on binary fractions",
                files_for(rng, par, steps, style=shortest))


# ------------------------------------------------------------ parameter edges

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


# ------------------------------------------------------------ constructed boundaries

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


# ------------------------------------------------------------ broken files

BAD_TOKENS = ["+", "-", ".", "1e", "1e+", "1E-", "inf", "-inf", "nan", "NaN", "abc", "1e400",
              "-1e400", "1.7976931348623159e308", "0x10", "1,5", "--1", "+-1", ".e5", "e5",
              "\x00", "\xc2\xa0", "1ex"]
ODD_TOKENS = ["1e-400", "-1e-400", "4e-324", "2e-324", "1e-310", "5.", ".5", "-.5", "+5",
              "1E5", "1e+05", "00.5", "0e99999", "1.7976931348623158e308",
              "1.5e3.2", "1..2", "5-3", "0.0000000000000000000000000000001e30",
              "123456789012345678901234567890", "-0"]
BAD_COUNTS = ["+", "-", "", "2147483648", "-2147483649", "99999999999", "0x10", "\xef\xbb\xbf5",
              "x", "1e400", ".5", "4294967297", "4294967298", "18446744073709551617",
              "-4294967295", "-18446744073709551615", "0000000000000000000000000000000000004294967299"]
ODD_COUNTS = ["{n}.0", "{n}.5", "+{n}", "0{n}", "{n}e0", "{n}abc", "-{n}", "0", "-0",
              "-2147483648", "-1", "{n}\x00", "0000000000000000000000{n}", "+0{n}"]


def broken_tokens(rng, tokens, pool, count):
    for _ in range(count):
        position = rng.randrange(len(tokens) + 1)
        token = rng.choice(pool)
        if position < len(tokens) and rng.random() < 0.7:
            tokens[position] = token
        else:
            tokens.insert(position, token)
    return tokens


def join_tokens(rng, tokens):
    separator = rng.choice([" ", "\n", "\r\n", "\t", " \v\f"])
    return (separator.join(tokens) + rng.choice(["", "\n"])).encode("latin-1")


def malformed(rng):
    n = rng.randint(0, 40)
    par = realistic_parameters(rng) if rng.random() < 0.7 else \
        [float(rng.choice([0, 0.5, 1, 4, 8])) for _ in range(14)]
    spell = text_styles(rng)
    steps = weather(rng, n, storminess=0.15)
    data = [spell(v) for step in steps for v in step]
    var = [spell(v) for v in par]
    count = str(n)
    notes = []
    for _ in range(rng.randint(1, 3)):
        kind = rng.choice(["short forcing", "cut bytes", "bad value", "odd value", "bad count",
                           "odd count", "short parameters", "bad parameter", "odd parameter",
                           "extra values", "missing file", "empty file", "directory",
                           "result directory", "odd white space"])
        notes.append(kind)
        if kind == "short forcing":
            data = data[:rng.randint(0, len(data))]
        elif kind == "bad value":
            data = broken_tokens(rng, data, BAD_TOKENS, 1)
        elif kind == "odd value":
            data = broken_tokens(rng, data, ODD_TOKENS, rng.randint(1, 4))
        elif kind == "bad count":
            count = rng.choice(BAD_COUNTS)
        elif kind == "odd count":
            count = rng.choice(ODD_COUNTS).format(n=n)
        elif kind == "short parameters":
            var = var[:rng.randint(0, 13)]
        elif kind == "bad parameter":
            var = broken_tokens(rng, var, BAD_TOKENS, 1)
        elif kind == "odd parameter":
            var = broken_tokens(rng, var, ODD_TOKENS, rng.randint(1, 3))
        elif kind == "extra values":
            data += [spell(rng.uniform(0, 5)) for _ in range(rng.randint(1, 5))] + \
                [rng.choice(BAD_TOKENS)] * rng.randint(0, 1)
            var += [spell(rng.uniform(0, 5)), rng.choice(BAD_TOKENS + ["7"])]
    files = {"data.txt": join_tokens(rng, [count] + data), "var.txt": join_tokens(rng, var)}
    if "cut bytes" in notes:
        name = rng.choice(["data.txt", "var.txt"])
        files[name] = files[name][:rng.randint(0, len(files[name]))]
    if "odd white space" in notes:
        name = rng.choice(["data.txt", "var.txt"])
        files[name] = bytes(rng.choice(b" \t\n\r\v\f") if c == 0x20 else c for c in files[name])
    if "missing file" in notes:
        del files[rng.choice(["data.txt", "var.txt"])]
    if "empty file" in notes:
        files[rng.choice(["data.txt", "var.txt"])] = rng.choice([b"", b" \n\r\n\t"])
    if "directory" in notes:
        files[rng.choice(["data.txt", "var.txt"])] = DIRECTORY
    if "result directory" in notes:
        files["result.txt"] = DIRECTORY
    elif rng.random() < 0.3:
        files["result.txt"] = b"left over from an earlier run\n"
    return Case("malformed", "; ".join(notes), files)


TRICKY_SPELLINGS = ["1e5x", "2.5e", "3e-", "1.e5", "-.e1", "+.5", "5e+3", "7.5E-1", "0.", "-0.0",
                    "1e-320", "9e-324", "12abc", "4.5.6", "1e2e3", "+-2", "\x0b4", "\x0c6",
                    # exponents and digit runs that overflow narrow counters
                    "1e4294967296", "1e4294967297", "1e-4294967296", "1e2147483648",
                    "1e-2147483649", "1e18446744073709551617", "2e00000000000000000000000000001",
                    "0." + "0" * 400 + "15e401", "3" + "0" * 400 + "e-400",
                    "1" * 30 + "e-29", "0." + "0" * 330 + "1e330", "1" + "0" * 309,
                    "9" * 19 + "e-18", "18446744073709551617e-19"]


def reading(rng):
    """A few steps with distinct values and one or two awkward spellings
    where precipitation or evaporation stand, so that what the reader takes
    or refuses shows in the discharge."""
    n = rng.randint(1, 6)
    par = realistic_parameters(rng)
    par[INDEX["initialMoistureRatio"]] = 1.0
    values = [[shortest(rng.randint(1, 60) / 4), shortest(rng.randint(0, 8) / 4), "1"] for _ in range(n)]
    pool = BAD_TOKENS + ODD_TOKENS + TRICKY_SPELLINGS
    for _ in range(rng.randint(1, 2)):
        step = rng.randrange(n)
        values[step][rng.randrange(2)] = rng.choice(pool)
    tokens = [str(n)] + [t for step in values for t in step]
    var = [shortest(v) for v in par]
    if rng.random() < 0.25:
        var[rng.randrange(14)] = rng.choice(pool)
    return Case("reading", "awkward spellings among precipitation and evaporation",
                {"data.txt": join_tokens(rng, tokens), "var.txt": join_tokens(rng, var)})


# ------------------------------------------------------------ exact decimals

EXACT = decimal.Context(prec=1200)


def decimal_text(value):
    """Full decimal expansion of a Decimal, without exponent notation."""
    return format(value, "f")


def short_decimal(rng):
    """A number as a person or a logger writes it: up to 19 digits, a
    point somewhere, sometimes an exponent."""
    digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 19)))
    point = rng.randint(0, len(digits))
    text = digits[:point] + "." + digits[point:] if point < len(digits) else digits
    if rng.random() < 0.4:
        text += "e%d" % rng.randint(-30, 30)
    return text


def interesting_double(rng):
    kind = rng.randrange(5)
    if kind == 0:
        return float(short_decimal(rng))
    if kind == 1:
        return float(2 ** 53 + rng.randint(-4, 4)) * rng.choice([1, 2, 0.5])
    if kind == 2:
        return rng.uniform(0, 5e-308) * rng.choice([1, 1e-10, 1e-15])
    if kind == 3:
        return rng.uniform(0, 1) * 10.0 ** rng.randint(-40, 300)
    return rng.choice([0.1, 0.2, 0.3, 0.7, 1.1, 2.675, 1e23, 8.5, 1e-5, 123456.789])


def spellings(rng, x):
    """Different decimal texts that all round to the double x."""
    exact = decimal.Decimal(x)
    above = decimal.Decimal(math.nextafter(x, math.inf))
    below = decimal.Decimal(math.nextafter(x, -math.inf))
    shift = EXACT.power(decimal.Decimal(10), -rng.randint(1, 40))
    sign = "-" if x < 0 else ""
    candidates = [repr(x), "%.17g" % x, "%.25e" % x, decimal_text(exact), "%.17e" % x,
                  sign + "000" + repr(abs(x)), "%.20f" % x if abs(x) < 1e20 else repr(x)]
    for neighbour in (above, below):
        middle = EXACT.divide(EXACT.add(exact, neighbour), 2)
        towards_x = EXACT.multiply(EXACT.subtract(exact, middle), shift)
        candidates.append(decimal_text(EXACT.add(middle, towards_x)))
        candidates.append(decimal_text(middle))  # a tie: rounds to the even one
    mantissa, _, exponent = ("%.17e" % x).partition("e")
    digits = mantissa.replace(".", "").lstrip("-")
    zeros, move = rng.randint(0, 5), rng.randint(1, 30)
    candidates.append("%s%s%se%d" % (sign, digits, "0" * zeros, int(exponent) - 16 - zeros))
    candidates.append("%s0.%s%se%d" % (sign, "0" * move, digits, int(exponent) + 1 + move))
    zeros = rng.choice([300, 400, 800])
    candidates.append("%s0.%s%se%d" % (sign, "0" * zeros, digits, int(exponent) + 1 + zeros))
    candidates.append("%s%s%se%d" % (sign, digits, "0" * zeros, int(exponent) - 16 - zeros))
    candidates = [c for c in candidates if "inf" not in c and "nan" not in c]
    return [c for c in candidates if float(c) == x] or [repr(x)]


def exact_spellings(rng):
    """Each step spells one number twice, once for precipitation and once
    for evaporation.  With empty layers and the whole demand met by the
    rain, net rainfall is exactly 0 and every discharge is 0; a number read
    one unit in the last place off leaves net rainfall non-zero, which then
    shows in the discharge."""
    par = realistic_parameters(rng)
    par[INDEX["imperviousFraction"]] = 0.5
    par[INDEX["initialMoistureRatio"]] = 0.0
    par[INDEX["evaporationFactor"]] = 1.0
    rows = []
    for _ in range(rng.randint(1, 12)):
        x = interesting_double(rng) * rng.choice([1, 1, -1])
        first, second = rng.choice(spellings(rng, x)), rng.choice(spellings(rng, x))
        rows += [[first, second, "1"], [second, first, "1"]]
    rows.append(["0", "0", "0"])
    data = [[str(len(rows))]] + rows
    return Case("exact spellings", "each number spelled twice, both must read alike",
                {"data.txt": Layout(rng).join_rows(data),
                 "var.txt": Layout(rng).join_rows([[shortest(v)] for v in par])})


def hard_to_format(rng):
    """A discharge near a six-digit rounding boundary or a change of
    notation."""
    kind = rng.randrange(5)
    exponent = rng.randint(-20, 20) if rng.random() < 0.8 else rng.randint(-300, 300)
    if kind == 0:
        digits = "%d.%05d5" % (rng.randint(1, 9), rng.randrange(100000))
        x = float(digits + "e%d" % exponent)
    elif kind == 1:
        x = float(rng.choice(["9.999995", "9.9999949999", "9.99999", "1", "9.9999950001"])
                  + "e%d" % rng.choice([-5, -4, -3, 4, 5, 6, exponent]))
    elif kind == 2:
        x = float(rng.randrange(1000000, 9999999) // 10 * 10 + 5) * 10.0 ** rng.randint(0, 8)
    elif kind == 3:
        x = 0.0
        while len(decimal.Decimal(x).normalize().as_tuple().digits) != 7:
            x = rng.randrange(1, 2 ** 20) / 2.0 ** rng.randint(1, 12)
    else:
        x = rng.choice([5e-324, 2.2250738585072014e-308, 1.7976931348623157e307, 1e21,
                        1e22, 1e23, 0.0001, 0.000099999995, 999999.5, 99999.95, 123456.5,
                        0.30000000000000004])
    steps = rng.randint(-2, 2)
    for _ in range(abs(steps)):
        x = math.nextafter(x, math.copysign(math.inf, steps))
    return x


def number_format(rng):
    """Rain pulses 17 steps apart on an impervious catchment with every
    pervious store inert, so that the discharge at lag 10 (ordinate 1) is
    exactly a tenth of the pulse: the values written are chosen ones."""
    par = realistic_parameters(rng)
    negative = rng.random() < 0.3
    named = dict(imperviousFraction=-1.0 if negative else 1.0, initialMoistureRatio=1.0,
                 upperTensionCapacity=1e300, lowerTensionCapacity=1e300,
                 deepTensionCapacity=1e300, tensionCurveExponent=0.3, evaporationFactor=0.0,
                 freeWaterCapacity=0.0)
    for name, value in named.items():
        par[INDEX[name]] = value
    steps = []
    for _ in range(rng.randint(3, 30)):
        target = hard_to_format(rng)
        pulse = search_forcing(neighbours(target * 10), lambda p: p / 10 == target) or target * 10
        steps += [(pulse, rng.choice([0, 0.3]), 1)] + [(0, 0, 1)] * 16
    return Case("number format", "discharges chosen near rounding boundaries",
                files_for(rng, par, steps, style=shortest))


# ------------------------------------------------------------ large files

def boundaries(rng, largest):
    """Offsets where a reader that works in blocks changes block."""
    found = {2 ** k + rng.choice([0, 0, -1, 1]) for k in range(12, largest + 1)
             if rng.random() < 0.7}
    found |= {rng.choice([10 ** 5, 10 ** 6, 3 * 2 ** 16, 5 * 2 ** 18])}
    return sorted(b for b in found if b < 2 ** largest + 2)


def padded(rng, tokens, largest):
    """The tokens separated by white space, padded so that tokens straddle
    the block boundaries at every position: in the sign, the digits, the
    point, the exponent, or just before or after the token."""
    out = bytearray()
    pending = boundaries(rng, largest)
    for token in tokens:
        token = token.encode("ascii")
        separator = rng.choice([b" ", b"\n", b"\r\n", b"\t"])
        if pending:
            split = rng.randint(-1, len(token) + 1)
            gap = pending[0] - split - len(out)
            if gap >= 1:
                out += rng.choice([b" ", b"\n", b"\t", b"\r\n "]) * gap
                out = out[:pending[0] - split - 1] + separator[-1:]
                pending.pop(0)
            while pending and pending[0] <= len(out):
                pending.pop(0)
        elif out:
            out += separator
        out += token
    if rng.random() < 0.3 and len(out) < 2 ** largest:
        out += b" " * (2 ** largest - len(out))  # the file ends on a boundary
    return bytes(out)


def large_files(rng):
    """Forcing and parameter files of up to a few MiB, mostly white space,
    with numbers across the places where a block reader refills."""
    n = rng.randint(5, 40)
    spell = exact_or_styled(rng, text_styles(rng))
    steps = weather(rng, n, storminess=0.2)
    values = [spell(v) for step in steps for v in step]
    for _ in range(rng.randint(0, 4)):
        x = interesting_double(rng)
        values[rng.randrange(len(values))] = rng.choice(spellings(rng, x))
    if rng.random() < 0.2:
        values = values[:rng.randrange(len(values))]
    largest = rng.choice([16, 17, 18, 20, 21, 22])
    data = padded(rng, [str(n)] + values + ["7"] * rng.randint(0, 3), largest)
    var = padded(rng, [shortest(v) for v in realistic_parameters(rng)], rng.choice([12, 13, 16]))
    return Case("large files", "%d steps in %d bytes, numbers across block boundaries"
                % (n, len(data)), {"data.txt": data, "var.txt": var})


# ------------------------------------------------------------ schedule

CATEGORIES = [(realistic, 22), (dyadic, 14), (edge_parameters, 10), (constructed, 14),
              (extreme, 8), (malformed, 10), (reading, 8), (exact_spellings, 6),
              (number_format, 6), (large_files, 2)]
LONG_EVERY = 200  # one long run in this many cases
SCHEDULE = [make for make, weight in CATEGORIES for _ in range(weight)]


def generate_case(seed, index):
    rng = random.Random("%s:%d" % (seed, index))
    make = long_run if index % LONG_EVERY == LONG_EVERY - 1 else \
        SCHEDULE[(index * 7919) % len(SCHEDULE)]
    return make(rng)
