"""The NetCDF dataset of an ensemble (CF conventions): the sets or
members, their scores, the kept discharges and their quantiles, on a time
axis of dates when the forcing has them (``hours since`` its first step),
else of steps counted from 1.
"""

import numpy as np
import pandas as pd
import xarray as xr

from .glue import QUANTILES, weighted_quantiles
from ..parameters import run_file_names
from ..scores import score_attributes
from .results import (parameter_coordinates, parameter_value_attributes,
                      series_attributes)

CONVENTIONS = "CF-1.8"


def time_coordinate(steps, start=None):
    """The time axis of a series of hourly steps: the times of the steps
    when its first time `start` is known (a CF time coordinate, written as
    hours since that time), else the steps counted from 1."""
    if start is None:
        return ("time", np.arange(1, steps + 1),
                {"long_name": "hourly step of the forcing, counted from 1",
                 "units": "1", "axis": "T"})
    times = pd.Timestamp(start) + pd.to_timedelta(np.arange(steps), "h")
    return ("time", times.to_numpy(dtype="datetime64[ns]"),
            {"long_name": "time at the start of the hourly step",
             "standard_name": "time", "axis": "T"})


def time_encoding(dataset):
    """The CF units of a dated time axis: hours since its first time."""
    time = dataset["time"]
    if time.dtype.kind == "M":
        first = pd.Timestamp(time.values[0])
        time.encoding.update(units="hours since %s" % first.isoformat(),
                             calendar="proleptic_gregorian", dtype="int64")
    return dataset


def forcing_attributes(long_name, units):
    # The forcing's columns are no run's series: their units are the
    # forcing file's.
    return {"long_name": long_name, "units": units}


def score_variables(columns, dimension):
    return {key: ((dimension,), column, score_attributes(key))
            for key, column in columns.items()}


def _shared_attributes(title, scored, failures):
    first, last = scored
    return {"Conventions": CONVENTIONS, "title": title,
            "first_scored_step": first, "last_scored_step": last,
            "failed": "; ".join(map(str, failures))}


def _parameters_of(count):
    """The parameter coordinates of sets of `count` values: the model's,
    with the snow routine's when there are more."""
    return parameter_coordinates(snow=count > len(run_file_names()))


def parameter_ensemble_dataset(sets, columns, behavioural, discharge,
                               weights, forcing, start, score, threshold,
                               failures):
    """The dataset of a parameter ensemble. forcing: the shared forcing;
    start: the time of its first step, or None."""
    dataset = xr.Dataset(
        {"parameter_value": (("sample", "parameter"), sets,
                             parameter_value_attributes(
                                 "parameter value of the set")),
         **score_variables(columns, "sample"),
         "weight": (("behavioural",), weights, {
             "long_name": "GLUE weight of the behavioural set: (score - "
             "threshold) / sum(score - threshold)", "units": "1"}),
         "discharge": (("behavioural", "time"), discharge,
                       series_attributes("discharge", "simulated {} of the "
                                         "behavioural set")),
         "discharge_quantile": (
             ("quantile", "time"), weighted_quantiles(discharge, weights),
             series_attributes("discharge", "weighted quantile of the "
                               "behavioural sets' {}")),
         "observed_discharge": (("time",), forcing.observed,
                                series_attributes("discharge",
                                                  "observed {}")),
         "precipitation": (("time",), forcing.precipitation,
                           forcing_attributes("precipitation of the step",
                                              "mm"))},
        coords={"sample": ("sample", np.arange(1, len(sets) + 1),
                           {"long_name": "parameter set, counted from 1"}),
                "behavioural": ("behavioural", behavioural + 1,
                                {"long_name": "parameter set of the "
                                 "behavioural run, counted from 1"}),
                "quantile": ("quantile", list(QUANTILES),
                             {"long_name": "share of the weight below",
                              "units": "1"}),
                "time": time_coordinate(len(forcing.observed), start),
                **_parameters_of(np.shape(sets)[1])},
        attrs={**_shared_attributes("parameter ensemble of the tamru model",
                                    forcing.period, failures),
               "score": score, "threshold": threshold})
    return time_encoding(dataset)


def forcing_ensemble_dataset(parameters, columns, discharge, names,
                             precipitation, observed, scored, start,
                             failures):
    """The dataset of a forcing ensemble: every member counts alike in the
    quantiles; a member whose batch failed is NaN and left out of them."""
    ran = ~np.isnan(discharge).all(axis=1)
    dataset = xr.Dataset(
        {"parameter_value": (("parameter",), np.array(parameters),
                             parameter_value_attributes("parameter value")),
         **score_variables(columns, "member"),
         "discharge": (("member", "time"), discharge, series_attributes(
             "discharge", "simulated {} of the member")),
         "discharge_quantile": (
             ("quantile", "time"),
             weighted_quantiles(discharge[ran],
                        np.full(ran.sum(), 1.0 / max(1, ran.sum()))),
             series_attributes("discharge",
                               "quantile of the members' {}")),
         "observed_discharge": (("time",), observed, series_attributes(
             "discharge", "observed {}")),
         "precipitation": (("member", "time"), precipitation,
                           forcing_attributes("precipitation of the step",
                                              "mm"))},
        coords={"member": ("member", names,
                           {"long_name": "forcing member"}),
                "quantile": ("quantile", list(QUANTILES),
                             {"long_name": "share of the members below",
                              "units": "1"}),
                "time": time_coordinate(len(observed), start),
                **_parameters_of(len(parameters))},
        attrs=_shared_attributes("forcing ensemble of the tamru model",
                                 scored, failures))
    return time_encoding(dataset)
