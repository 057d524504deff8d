"""The pieces every family of cases shares: a case, the spelling of numbers,
and the layout of the forcing and parameter files.
"""

import math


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
