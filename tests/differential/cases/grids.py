"""Exact grids: parameters and forcing on dyadic values, whose sums and
products are exact, so that order-of-operation faults show.
"""

from .common import Case, files_for, shortest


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
