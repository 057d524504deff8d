"""The tasks of an ensemble: a batch of parameter sets on the one forcing,
or the one parameter set on a batch of forcing members, each run and
scored on a worker.
"""

import dataclasses

import numpy as np

from ..scores import HEADLINE_SCORES, scores
from ..simulate import run_sets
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
    # The time of the first step (ISO 8601, None undated), and with snow
    # the air temperature of every step.
    start: str | None = None
    temperature: np.ndarray | None = None


@dataclasses.dataclass(frozen=True)
class SharedSet:
    """What every batch of a forcing ensemble shares, sent to each worker
    once: the parameter set (with snow, the snow routine's after the
    model's), what the members are scored against, and the time of their
    first step."""

    parameters: tuple
    observed: np.ndarray
    catchment: object
    period: tuple
    start: str | None = None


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


def run_forcing_sets(forcing, sets):
    """The discharge of every parameter set (rows of `sets`) on the shared
    forcing, one row a set."""
    # The sets run side by side, each with the bits it has alone.
    return run_sets(np.asarray(sets, dtype=np.float64), forcing.precipitation,
                    forcing.evaporation, forcing.catchment, forcing.start,
                    forcing.temperature)


def run_parameter_batch(forcing, sets, score, threshold):
    """One task: runs and scores the parameter sets (rows of `sets`); keeps
    the discharge of those whose score is above the threshold."""
    def work():
        discharges = run_forcing_sets(forcing, sets)
        reports = [scores(forcing.observed, discharge,
                          period=forcing.period).as_dict()
                   for discharge in discharges]
        kept = [row for row, report in enumerate(reports)
                if report[score] is not None and report[score] > threshold]
        return {**_score_columns(reports, kept_scores(score)),
                "behavioural": np.array(kept, dtype=np.int64),
                "discharge": discharges[kept]}
    return timed(work)


def run_forcing_batch(shared, precipitation, evaporation, temperature=None):
    """One task: runs the one parameter set on forcing members (rows of
    precipitation, evaporation and with snow temperature) and scores each
    against the observed discharge."""
    table = np.array([shared.parameters], dtype=np.float64)
    air = [None] * len(precipitation) if temperature is None else temperature

    def work():
        discharge = np.array([
            run_sets(table, p, e, shared.catchment, shared.start, t)[0]
            for p, e, t in zip(precipitation, evaporation, air)])
        return {**_score_columns([scores(shared.observed, q,
                                         period=shared.period).as_dict()
                                  for q in discharge], kept_scores()),
                "discharge": discharge}
    return timed(work)
