"""Figures of many runs: the prediction band of an ensemble, and how a
score spreads across the catchments of a regional run.

>>> import xarray
>>> from tamru.cluster import latin_hypercube, parameter_ensemble, regional
>>> ensemble = parameter_ensemble(latin_hypercube(200, seed=1),
...                               tamru.read_forcing("data.txt"),
...                               client=client, progress=False)
>>> figure = plot_ensemble_band(ensemble.dataset, path="ensemble-band.png")
>>> run = regional("catchments", output="regional-results", budget=300,
...                client=client, progress=False)
>>> with xarray.open_dataset("regional-results/regional.nc") as written:
...     figure = plot_regional_summary(written, path="regional-summary.png")
"""

import numpy as np
from matplotlib.figure import Figure

from ..plot import (OBSERVED_COLOR, SIMULATED_COLOR, WARMUP_COLOR, _axes,
                    _finish, _series_label, edges_of, positions,
                    save_figure)

PERIOD_STYLES = {"calibration": ("-", SIMULATED_COLOR),
                 "validation": ("--", OBSERVED_COLOR)}


def plot_ensemble_band(dataset, ax=None, path=None, title=None):
    """The observed discharge, the median and the 5-95 % band of an
    ensemble (the dataset of a parameter or forcing ensemble, or its
    ensemble.nc opened with xarray) against time (or the step when the
    forcing has no dates), the warm-up before the scored period shaded. Returns the figure."""
    x, times = positions(dataset["time"].values)
    edges = edges_of(x)
    quantile = dataset["discharge_quantile"]
    lower, median, upper = (quantile.sel(quantile=q).values
                            for q in (0.05, 0.5, 0.95))
    ax = _axes(ax, (10, 4.5))
    warmup = dataset.attrs.get("first_scored_step", 1) - 1
    if warmup:
        ax.axvspan(edges[0], edges[min(warmup, len(x))], color=WARMUP_COLOR,
                   label="warm-up", zorder=0)
    ax.fill_between(x, lower, upper, step="mid", color=SIMULATED_COLOR,
                    alpha=0.25, linewidth=0, label="5–95 % band")
    ax.plot(x, median, color=SIMULATED_COLOR, linewidth=1.2, label="median")
    observed = dataset["observed_discharge"].values
    # Gauges write negative values where they have none.
    observed = np.where(observed >= 0, observed, np.nan)
    if np.isfinite(observed).any():
        ax.plot(x, observed, color=OBSERVED_COLOR, linewidth=0.9,
                label="observed")
    ax.set_xlabel("time" if times else "step")
    ax.set_ylabel(_series_label("discharge"))
    ax.set_xlim(edges[0], edges[-1])
    if times:
        ax.xaxis_date()
    ax.set_ylim(bottom=0)
    ax.legend(loc="upper right", fontsize="small")
    return _finish(ax, title, path)


def best_seeds(dataset):
    """Every variable of a regional dataset at each catchment's best seed
    (the one with the best objective)."""
    objective = dataset["objective_value"]
    if dataset.attrs["objective"] == "rmse":
        best = objective.fillna(np.inf).argmin("seed")
    else:
        best = objective.fillna(-np.inf).argmax("seed")
    return dataset.isel(seed=best)


def plot_regional_summary(dataset, scores=("nse", "kge"), path=None,
                          title=None):
    """The distribution of scores across the catchments of a regional run
    (its dataset, or regional.nc opened with xarray): for each score the
    share of catchments at or below each value (empirical distribution),
    over the calibration and the validation period, at each catchment's
    best seed. Returns the figure."""
    best = best_seeds(dataset)
    figure = Figure(figsize=(4.5 * len(scores), 4), layout="constrained")
    for ax, key in zip(figure.subplots(1, len(scores), squeeze=False)[0],
                       scores):
        for period, (style, color) in PERIOD_STYLES.items():
            values = best[key].sel(period=period).values
            values = np.sort(values[np.isfinite(values)])
            # From 0 at the lowest value up by 1/n at each value.
            share = np.arange(len(values) + 1) / max(1, len(values))
            ax.step(np.concatenate((values[:1], values)), share, style,
                    where="post", color=color,
                    label="%s (%d catchments)" % (period, len(values)))
        ax.set_xlabel(best[key].attrs.get("long_name", key))
        ax.set_ylabel("share of catchments at or below")
        ax.set_ylim(0, 1)
        ax.legend(loc="upper left", fontsize="small")
    if title:
        figure.suptitle(title)
    if path is not None:
        save_figure(figure, path)
    return figure
