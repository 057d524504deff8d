"""Exact decimals: long decimal spellings of chosen doubles, and discharges
that are hard to format.
"""

import decimal
import math

from .common import Case, INDEX, Layout, files_for, shortest
from .realistic import realistic_parameters
from .constructed import neighbours, search_forcing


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
