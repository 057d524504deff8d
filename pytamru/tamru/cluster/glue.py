"""GLUE statistics of a parameter ensemble: the weight of each behavioural
set, and the weighted quantiles of the discharge of every step.

A set whose score L lies above the threshold T is behavioural, and weighs

    w_i = (L_i - T) / sum_j (L_j - T)   over the behavioural sets j,

so that a set just at the threshold counts for nothing and the weights add
up to one. A weighted quantile q of a step is the smallest discharge of
that step whose cumulative weight (the discharges in ascending order)
reaches q.

>>> glue_weights([0.5, 0.75, 1.5], 0.5)
array([0. , 0.2, 0.8])
"""

import numpy as np

from ..scores import SCORE_TABLE

QUANTILES = (0.05, 0.5, 0.95)

# Scores that grow with the fit, as the score table reads them, and so can
# weigh a behavioural set.
LIKELIHOODS = tuple(row["key"] for row in SCORE_TABLE
                    if row["higher_is_better"] is True)


def check_likelihood(score):
    """ValueError unless the score can weigh a parameter set."""
    if score not in LIKELIHOODS:
        raise ValueError(
            "score %r cannot weigh a parameter set: use one whose higher "
            "values are better: %s" % (score, ", ".join(LIKELIHOODS)))


def glue_weights(values, threshold):
    """GLUE weights of behavioural scores: (L - T) / sum(L - T)."""
    excess = np.asarray(values, dtype=float) - threshold
    return excess / excess.sum()


def weighted_quantiles(values, weights, quantiles=QUANTILES):
    """Weighted quantiles of every column of values (one row a run, one
    column a step): for each quantile q the smallest value whose
    cumulative weight, the values in ascending order, reaches q times the
    total weight. Returns one row per quantile; NaN without runs."""
    values = np.asarray(values, dtype=float)
    weights = np.asarray(weights, dtype=float)
    result = np.full((len(quantiles), values.shape[1]), np.nan)
    if len(values) == 0:
        return result
    order = np.argsort(values, axis=0, kind="stable")
    cumulative = np.cumsum(weights[order], axis=0)
    sorted_values = np.take_along_axis(values, order, axis=0)
    columns = np.arange(values.shape[1])
    for row, q in enumerate(quantiles):
        reached = np.argmax(cumulative >= q * cumulative[-1], axis=0)
        result[row] = sorted_values[reached, columns]
    return result
