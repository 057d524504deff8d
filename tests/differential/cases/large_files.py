"""Large files: many steps, with numbers across the reader's block
boundaries.
"""

from .common import Case, exact_or_styled, shortest, text_styles
from .realistic import realistic_parameters, weather
from .numbers import interesting_double, spellings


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
