"""The tasks of an ensemble: a batch of parameter sets on the one forcing,
or the one parameter set on a batch of forcing members, each run and
scored on a worker.
"""

import dataclasses

import numpy as np

from ..parameters import FILE_NAMES, Parameters
from ..scores import HEADLINE_SCORES, scores
from ..simulate import simulate
from .runner import timed


@dataclasses.dataclass(frozen=True)
class SharedForcing:
    """What every batch of a parameter ensemble shares, sent to each
    worker once."""

    precipitation: np.ndarray
    evaporation: np.ndarray
    observed: np.ndarray
    catchment: object
    period: tuple


@dataclasses.dataclass(frozen=True)
class SharedSet:
    """What every batch of a forcing ensemble shares, sent to each worker
    once: the parameters, and what the members are scored against."""

    parameters: Parameters
    observed: np.ndarray
    catchment: object
    period: tuple


def kept_scores(score=None):
    """The scores kept of every run: the headline scores, and the one that
    weighs parameter sets. Every score of a ten-year run is two dozen
    numbers; of a million runs, the bulk of what the workers send back."""
    return HEADLINE_SCORES + ((score,) if score not in HEADLINE_SCORES
                              and score is not None else ())


def _score_columns(reports, keys):
    """The scores `keys` of a list of score dicts as columns
    score_<name>."""
    return {"score_" + key: np.array([np.nan if report[key] is None
                                      else report[key] for report in reports])
            for key in keys}


def run_sets(forcing, sets):
    """The discharge of every parameter set (rows of `sets`) on the shared
    forcing, one row a set."""
    # The sets run side by side, each with the bits it has alone.
    table = np.asarray(sets, dtype=np.float64).reshape(len(sets),
                                                       len(FILE_NAMES))
    return np.asarray(simulate(table, forcing.precipitation,
                               forcing.evaporation, forcing.catchment)
                      ).reshape(len(sets), len(forcing.observed))


def run_parameter_batch(forcing, sets, score, threshold):
    """One task: runs and scores the parameter sets (rows of `sets`); keeps
    the discharge of those whose score is above the threshold."""
    def work():
        discharges = run_sets(forcing, sets)
        reports = [scores(forcing.observed, discharge,
                          period=forcing.period).as_dict()
                   for discharge in discharges]
        kept = [row for row, report in enumerate(reports)
                if report[score] is not None and report[score] > threshold]
        return {**_score_columns(reports, kept_scores(score)),
                "behavioural": np.array(kept, dtype=np.int64),
                "discharge": discharges[kept]}
    return timed(work)


def run_forcing_batch(shared, precipitation, evaporation):
    """One task: runs the one parameter set on forcing members (rows) and
    scores each against the observed discharge."""
    def work():
        discharge = np.array([simulate(shared.parameters, p, e,
                                       shared.catchment)
                              for p, e in zip(precipitation, evaporation)])
        return {**_score_columns([scores(shared.observed, q,
                                         period=shared.period).as_dict()
                                  for q in discharge], kept_scores()),
                "discharge": discharge}
    return timed(work)
