"""Goodness of fit of a simulated discharge against the observed one: the
scores of ``tamru-fit score``, from the same C++ code.

>>> report = tamru.scores(forcing.observed, q)
>>> report.period, report.present_observations
((505, 1008), 504)
>>> round(report.nse, 4), round(report.kge, 4)
(-4.9674, -1.1542)

The scores' keys, labels, long names and units are the library's:
SCORE_TABLE, OBJECTIVE_TABLE, score_row, score_attributes.

Steps are scored over a period after a warm-up, written as tamru.periods
describes (steps counted from 1, or dates when the series are pandas
series on an index of times); an observation that is
negative (gauges write -999), NaN or infinite is missing and left out with
its simulated value. A score that cannot be computed is None, and
``report.reasons`` says why; it is never a number.
"""

import math

from . import _tamru
from .forcing import TEMPERATURE
from .parameters import with_snow
from .periods import choose_period, first_time_text, period_times, zero_based
from .simulate import (as_series, catchment_value, check_lengths,
                       forcing_arrays, pandas_index, snow_temperature)

#: Every score in report order, as the C++ library's table gives it: a dict
#: per score with key, label, long_name, unit (UDUNITS-2: "1" for a ratio,
#: "%", "m3 s-1"), higher_is_better (None when the best is closest to
#: ideal), ideal, headline (in the short report) and note.
SCORE_TABLE = tuple(_tamru.score_table())
#: Every calibration objective: the row of the score it optimises, with
#: minimised (what the search minimises) and other_spelling (read too).
OBJECTIVE_TABLE = tuple(_tamru.objective_table())
#: The score keys, in report order.
SCORES = tuple(row["key"] for row in SCORE_TABLE)
#: The headline scores, in report order.
HEADLINE_SCORES = tuple(row["key"] for row in SCORE_TABLE if row["headline"])
#: The objective keys.
OBJECTIVES = tuple(row["key"] for row in OBJECTIVE_TABLE)

_ROWS = {row["key"]: row for row in SCORE_TABLE}


def score_row(key):
    """The table row of a score by key.

    >>> score_row("pbias")["long_name"], score_row("pbias")["unit"]
    ('percent bias', '%')
    """
    try:
        return _ROWS[key]
    except KeyError:
        raise ValueError(f"no score {key!r}: {', '.join(SCORES)}") from None


def objective_key(name):
    """The key of an objective from any spelling the library reads.

    >>> objective_key("kge-prime"), objective_key("log-nse")
    ('kge_prime', 'nse_log')
    """
    return _tamru.objective_key(name)


def score_attributes(key):
    """CF attributes of a score for NetCDF files: long_name, units and,
    where the table has one, comment.

    >>> score_attributes("rmse")
    {'long_name': 'root mean square error', 'units': 'm3 s-1'}
    """
    row = score_row(key)
    attributes = {"long_name": row["long_name"], "units": row["unit"]}
    if row["note"]:
        attributes["comment"] = row["note"]
    return attributes


def parameters_at_bounds(bounds, parameters):
    """The searched parameters within 1 % of their range's width from a
    bound, as dicts (index, name, value, side "lower" or "upper", bound).

    bounds: (lower, upper) of every parameter; parameters: every value.

    >>> ranges = list(tamru.default_bounds().values())
    >>> middle = [(lower + upper) / 2 for lower, upper in ranges]
    >>> at_upper = middle[:-1] + [ranges[-1][1]]
    >>> [p["name"] for p in parameters_at_bounds(ranges, at_upper)]
    ['interflowRecession']
    """
    return _tamru.parameters_at_bounds([tuple(r) for r in bounds],
                                       [float(v) for v in parameters])


class ScoreReport:
    """Every score of a simulation over a period.

    Scores by key, as attributes or items, in the order of SCORE_TABLE: nse,
    kge, r, alpha, beta, kge_prime, gamma, pbias (percent, positive: the
    model overestimates), rmse (m³/s), and of the square-root, log and
    inverse flows with the suffix _sqrt, _log, _inverse (kge_sqrt,
    r_inverse, ...; of the log flows only nse_log, r_log and alpha_log,
    the others depending on the flows' unit). An undefined score is None and
    its reason is in ``reasons``:

    >>> tamru.scores([1.0, 1.0, 1.0], [0.5, 1.0, 2.0], warmup=0).reasons["nse"]
    'the observations are constant'

    period: the scored steps (first, last), counted from 1, both included;
    period_times: the times of its first and last step (pandas.Timestamp)
    when the series have dates, else None; present_observations: how many
    of the period's steps had an observation;
    simulation_finite: False when the simulation has a NaN or an infinity
    in the period (every score is undefined then).
    """

    def __init__(self, report, period, index=None):
        self.period = period
        self.period_times = period_times(period, index)
        self._texts = {False: report["text"], True: report["every_text"]}
        self.period_steps = report["period_steps"]
        self.present_observations = report["present_observations"]
        self.simulation_finite = report["simulation_finite"]
        self.epsilon = report["epsilon"]
        self.labels = {}
        self.values = {}
        self.reasons = {}
        for key, value, reason in report["scores"]:
            self.labels[key] = score_row(key)["label"]
            self.values[key] = value
            if value is None:
                self.reasons[key] = reason

    def __getattr__(self, name):
        values = self.__dict__.get("values", {})
        if name in values:
            return values[name]
        raise AttributeError(f"no score {name!r}")

    def __getitem__(self, name):
        return self.values[name]

    def __dir__(self):
        return [*super().__dir__(), *self.values]

    def as_dict(self):
        """Every score by key, None where undefined."""
        return dict(self.values)

    def text(self, every=False):
        """The report as tamru-fit prints it, the library's own text: the
        headline scores, or every score with every=True."""
        return self._texts[bool(every)].rstrip("\n")

    def __str__(self):
        return self.text()

    def __repr__(self):
        shown = ", ".join(f"{key}={value:.6g}" if value is not None
                          else f"{key}=None"
                          for key, value in list(self.values.items())[:3])
        return f"<ScoreReport period={self.period} {shown} ...>"


def scores(observed, simulated, warmup=None, period=None):
    """Every score of simulated against observed discharge (m³/s).

    observed, simulated: any array-like of one length; pandas series on an
    index of times date the steps. period: the scored steps, e.g. (505,
    1008) counted from 1 with both included, "505:1008", or on dated
    series "2021-06-22/2021-07-12" (see tamru.periods). warmup: the steps
    left out before the period when its first step is not given, a number
    of steps or a duration such as "P30D" (by default a year of hourly
    steps, or half the series when it is shorter than two years; 0 turns it
    off). Returns a ScoreReport.

    >>> report = scores(forcing.observed, q, warmup=0)
    >>> report.period, round(report.pbias, 3)
    ((1, 1008), -22.681)
    >>> dated = tamru.read_forcing("examples/data.txt", start="2021-06-01")
    >>> report = scores(dated["observed"], q, period="2021-07-01/2021-07-12")
    >>> print(report.text().splitlines()[0])
    period: steps 721 to 1008 (288 steps after a warm-up of 720), 288 with \
an observation; 2021-07-01T00:00 to 2021-07-12T23:00
    """
    o = as_series("observed", observed)
    s = as_series("simulated", simulated)
    check_lengths(observed=o, simulated=s)
    index = pandas_index(observed, simulated)
    chosen = choose_period(o if index is None else index, warmup, period)
    return ScoreReport(_tamru.score_report(o, s, *zero_based(chosen),
                                           first_time_text(index)),
                       chosen, index)


def water_balance(parameters, precipitation, evaporation=None, observed=None,
                  warmup=None, period=None, catchment=None, snow=False,
                  temperature=None):
    """The water balance of the scored period, as ``tamru-fit score``
    prints it: a dict of totals in mm over the catchment (precipitation,
    potential_evaporation, simulated_discharge, storage_change,
    observed_discharge, simulated_on_observed, precipitation_on_observed),
    runoff ratios (None without precipitation), steps, observed_steps,
    missing_observations, the catchment's area (km²), and storage, what
    storage_change is the change of, as tamru-fit names it ("tension and
    free water", with snow "tension and free water and the snowpack").

    precipitation, evaporation, observed: as for tamru.calibrate (a
    Forcing alone may stand in their place). The model runs with
    parameters from the first step; warmup and period
    choose the steps as for scores() (pandas series on an index of times
    date them); catchment: a Catchment (default: the built-in one).
    snow, temperature: a run with the snow routine, as for
    tamru.simulate (parameters then the 21 of a parameter file with snow);
    the precipitation total is then the rain and corrected snowfall the
    catchment receives, as tamru-fit score --snow prints it.

    >>> balance = water_balance(parameters, forcing.precipitation,
    ...                         forcing.evaporation, forcing.observed)
    >>> balance["steps"], balance["missing_observations"]
    (504, 0)
    """
    air = snow_temperature(snow, temperature, precipitation, evaporation)
    if snow:
        parameters, snow_values = with_snow(parameters)
    else:
        snow_values = None
    (p, e, o), index = forcing_arrays(precipitation, evaporation, observed)
    if air is not None:
        air = as_series(TEMPERATURE, air)
    chosen = choose_period(p if index is None else index, warmup, period)
    balance = _tamru.water_balance(p, e, o, [float(v) for v in parameters],
                                   *zero_based(chosen),
                                   catchment_value(catchment),
                                   first_time_text(index), snow_values, air)
    return {key: (None if key.endswith("ratio") and not math.isfinite(value)
                  else value)
            for key, value in balance.items()}
