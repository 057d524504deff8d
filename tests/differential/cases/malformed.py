"""Broken files: tokens that are no numbers, odd counts, missing files and
directories where files should be, and tricky spellings of values.
"""

from .common import Case, DIRECTORY, INDEX, shortest, text_styles
from .realistic import realistic_parameters, weather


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
