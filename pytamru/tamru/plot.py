"""Figures: the hydrograph of a simulation against the observations, the
convergence of a calibration, and which parameters matter.

>>> report = tamru.scores(forcing.observed, q)
>>> fig = tamru.plot_hydrograph(None, forcing.observed, q,
...                             precipitation=forcing.precipitation,
...                             scores=report, warmup=report.period[0] - 1,
...                             path="hydrograph.png")

Without ``ax`` the figure is made apart from pyplot (no window, no
display needed; files are drawn by the Agg renderer, PNG, SVG or PDF by
the path's suffix) and returned; in a notebook it shows as the cell's
result. To draw into a figure of your own, pass its axes.
"""

import collections.abc
import os
import sys

import matplotlib.dates
import numpy
from matplotlib.figure import Figure

from .safe_write import write_with
from .scores import ScoreReport, objective_key, score_row
from .simulate import SERIES_TABLE, as_series, check_lengths

OBSERVED_COLOR = "black"
SIMULATED_COLOR = "tab:red"
PRECIPITATION_COLOR = "tab:blue"
WARMUP_COLOR = "0.92"

# The scores a ScoreReport shows in the legend, with the form of their
# values; labels and units are the score table's.
_SHOWN_SCORES = (("nse", "{:.3f}"), ("kge", "{:.3f}"), ("pbias", "{:+.1f}"))


def _labelled(words, unit):
    """An axis label: the words, and the unit in parentheses unless it is
    a ratio ("1")."""
    return words + ("" if unit == "1" else f" ({unit})")


def _series_label(name):
    """The axis label of a series of the library's series table."""
    row = next(row for row in SERIES_TABLE if row["name"] == name)
    return _labelled(name.replace("_", " "), row["unit"])


def _objective_label(objective):
    """An objective's axis label, from the library's table: its label, and
    its unit unless it is a ratio."""
    if not objective:
        return "objective"
    try:
        row = score_row(objective_key(objective))
    except ValueError:
        return str(objective)
    return _labelled(row["label"], row["unit"])


def _with_unit(form, unit):
    return form if unit == "1" else form + " " + unit


def _axes(ax, figsize):
    """The axes to draw on: ax, or those of a new figure apart from pyplot."""
    if ax is not None:
        return ax
    return Figure(figsize=figsize, layout="constrained").add_subplot()


def save_figure(figure, path):
    """Draws the figure into path, whole or not at all, in the format of
    the path's suffix (PNG without one)."""
    form = os.path.splitext(os.fspath(path))[1][1:].lower() or "png"
    write_with(path, lambda temporary: figure.savefig(temporary, format=form,
                                                      dpi=100))


def _finish(ax, title, path):
    if title:
        ax.set_title(title)
    if path is not None:
        save_figure(ax.figure, path)
    return ax.figure


def _positions(time_or_index, observed, simulated, steps):
    """x positions as floats (matplotlib's date numbers for times), and
    whether they are times."""
    if time_or_index is None:
        pandas = sys.modules.get("pandas")
        series = [v for v in (observed, simulated)
                  if pandas is not None and isinstance(v, pandas.Series)]
        time_or_index = series[0].index if series else numpy.arange(
            1, steps + 1)
    return positions(time_or_index)


def positions(time_or_index):
    """x positions of times or numbers as floats (matplotlib's date
    numbers for times), and whether they are times."""
    x = numpy.asarray(time_or_index)
    if x.dtype.kind == "M" or (x.dtype.kind == "O" and x.size
                               and hasattr(x.flat[0], "year")):
        return numpy.asarray(matplotlib.dates.date2num(x), float), True
    return as_series("time_or_index", x), False


def edges_of(x):
    """Edges of the steps centred on x: half-way between neighbours."""
    if len(x) == 1:
        return numpy.array([x[0] - 0.5, x[0] + 0.5])
    middle = (x[:-1] + x[1:]) / 2
    return numpy.concatenate(([2 * x[0] - middle[0]], middle,
                              [2 * x[-1] - middle[-1]]))


def _score_text(scores):
    """'NSE 0.871, KGE 0.905, PBIAS -1.8 %' from a ScoreReport or a dict."""
    if isinstance(scores, ScoreReport):
        shown = [(score_row(key)["label"], scores[key],
                  _with_unit(form, score_row(key)["unit"]))
                 for key, form in _SHOWN_SCORES]
    elif isinstance(scores, collections.abc.Mapping):
        shown = [(label, value, "{:.3f}") for label, value in scores.items()]
    else:
        raise TypeError(f"scores must be a ScoreReport or a dict, not "
                        f"{scores!r}")
    return ", ".join(
        f"{label} " + ("undefined" if value is None else form.format(value))
        for label, value, form in shown)


def plot_hydrograph(time_or_index, observed, simulated, precipitation=None,
                    scores=None, warmup=None, ax=None, path=None, title=None):
    """Observed and simulated discharge against time, with the
    precipitation hanging from the top as bars on its own inverted axis.

    time_or_index: times (numpy datetime64, datetime, pandas DatetimeIndex)
    or numbers for every step; None for the index of a pandas Series given,
    else the step numbers from 1. observed, simulated, precipitation:
    array-likes of one length (observations that are negative or NaN are
    missing and left blank). scores: a ScoreReport (NSE, KGE and PBIAS are
    shown) or a dict label -> value, shown in the legend. warmup: the steps
    at the start to shade as warm-up. ax: matplotlib axes to draw on. path:
    where to save the figure (.png, .svg, .pdf). Returns the figure.
    """
    o = as_series("observed", observed).copy()
    s = as_series("simulated", simulated)
    check_lengths(observed=o, simulated=s)
    x, times = _positions(time_or_index, observed, simulated, len(o))
    check_lengths(observed=o, time_or_index=x)
    o[~(o >= 0)] = numpy.nan
    edges = edges_of(x)
    ax = _axes(ax, (10, 4.5))

    if warmup:
        ax.axvspan(edges[0], edges[min(warmup, len(x))], color=WARMUP_COLOR,
                   label="warm-up", zorder=0)
    label = "simulated"
    if scores is not None:
        label += f" ({_score_text(scores)})"
    ax.plot(x, s, color=SIMULATED_COLOR, linewidth=1.2, label=label)
    ax.plot(x, o, color=OBSERVED_COLOR, linewidth=0.9, label="observed")
    ax.set_xlabel("time" if times else "step")
    ax.set_ylabel(_series_label("discharge"))
    ax.set_xlim(edges[0], edges[-1])
    if times:
        ax.xaxis_date()
    highest = numpy.nanmax(numpy.concatenate((o, s[numpy.isfinite(s)], [0])))
    ax.set_ylim(0, 1.6 * highest if highest > 0 else 1)
    handles, labels = ax.get_legend_handles_labels()

    if precipitation is not None:
        p = as_series("precipitation", precipitation)
        check_lengths(observed=o, precipitation=p)
        rain = ax.twinx()
        # Edges drawn too, so that a single hour stays visible on a long
        # series.
        rain.stairs(p, edges, fill=True, facecolor=PRECIPITATION_COLOR,
                    edgecolor=PRECIPITATION_COLOR, linewidth=0.6, alpha=0.8,
                    label="precipitation")
        wettest = numpy.nanmax(p) if len(p) else 0
        # Bars hang from the top and fill at most its upper third.
        rain.set_ylim(3 * wettest if wettest > 0 else 1, 0)
        rain.set_ylabel("precipitation (mm)")
        more_handles, more_labels = rain.get_legend_handles_labels()
        handles += more_handles
        labels += more_labels
    # Below the axes, where neither peaks nor storms are.
    ax.legend(handles, labels, loc="upper center", bbox_to_anchor=(0.5, -0.12),
              ncol=len(handles), fontsize="small", frameon=False)
    return _finish(ax, title, path)


def plot_trace(trace, ax=None, path=None, title=None, objective=None):
    """The convergence of a calibration: the value of every evaluation as a
    point and the best so far as a line, against the evaluation count.

    trace: a CalibrationResult, its trace (structured array), or a table
    with the columns evaluation, value and best (a pandas DataFrame of the
    trace, or tamru-fit's --trace CSV read by pandas). objective: the axis
    label (taken from a CalibrationResult). Returns the figure.

    >>> result = tamru.calibrate(forcing, budget=200, progress=False)
    >>> fig = tamru.plot_trace(result, path="trace.png")
    """
    if hasattr(trace, "trace"):
        objective = objective or trace.objective
        trace = trace.trace
    evaluation = as_series("evaluation", trace["evaluation"])
    value = as_series("value", trace["value"])
    best = as_series("best", trace["best"])
    ax = _axes(ax, (8, 4.5))
    ax.plot(evaluation, value, ".", color="0.6", markersize=3,
            label="evaluated")
    ax.step(evaluation, best, where="post", color=SIMULATED_COLOR,
            label="best so far")
    ax.set_xlabel("evaluation")
    ax.set_ylabel(_objective_label(objective))
    shown = value[numpy.isfinite(value)]
    reached = best[numpy.isfinite(best)]
    if len(shown) and len(reached):
        # The far tail of poor values would squeeze the convergence flat.
        rising = reached[-1] >= reached[0]
        tail = numpy.percentile(shown, 10 if rising else 90)
        low = min(tail, reached.min()) if rising else reached.min()
        high = reached.max() if rising else max(tail, reached.max())
        pad = 0.05 * (high - low) if high > low else 0.5
        ax.set_ylim(low - pad, high + pad)
    ax.legend(loc="best", fontsize="small")
    return _finish(ax, title, path)


# --- Sensitivity: which parameters matter ---


def _method_of(table):
    """The method whose index columns the table has, and those columns
    (key, long_name, unit), from the library's table."""
    from .sensitivity import METHOD_TABLE

    for row in METHOD_TABLE:
        if row["columns"][0]["key"] in table.columns:
            return row["key"], row["columns"]
    raise ValueError("the table has no sensitivity method's columns: "
                     f"{list(table.columns)}")


def _one_score_and_window(table, score, window):
    """The rows of one score and one window (by default the first)."""
    score = table["score"].iloc[0] if score is None else score
    window = table["window"].iloc[0] if window is None else window
    rows = table[(table["score"] == score) & (table["window"] == window)]
    if rows.empty:
        raise ValueError(f"the table has no rows of score {score!r} over "
                         f"window {window!r}")
    return rows, score, window


def _index_label(column, score):
    """An index's axis label: its long name, with the score's unit where
    the index has it."""
    unit = score_row(score)["unit"] if column["unit"] == "score" else \
        column["unit"]
    return _labelled(column["long_name"], unit)


def plot_sensitivity(table, score=None, window=None, ax=None, path=None,
                     title=None):
    """Bars of every parameter's indices with their confidence intervals:
    first-order and total Sobol' indices side by side, or Morris's mean
    absolute effect mu*, for one score over one window (the table's first
    by default).

    table: what tamru.sensitivity returns, or tamru-fit's --table CSV read
    by pandas. Returns the figure.

    >>> table = tamru.sensitivity(forcing, samples=64, progress=False)
    >>> fig = tamru.plot_sensitivity(table, path="sensitivity.png")
    """
    method, columns = _method_of(table)
    rows, score, window = _one_score_and_window(table, score, window)
    # The indices drawn, each with the column of its interval: S1 and ST
    # (columns 1 and 3 their intervals), or mu* (column 4 its interval).
    shown = ([(columns[0], columns[1]), (columns[2], columns[3])]
             if method == "sobol" else [(columns[1], columns[3])])
    ax = _axes(ax, (8, 4.5))
    places = numpy.arange(len(rows))
    width = 0.8 / len(shown)
    for k, (column, interval) in enumerate(shown):
        ax.bar(places + (k - (len(shown) - 1) / 2) * width,
               rows[column["key"]], width, yerr=rows[interval["key"]],
               capsize=2, label=column["key"])
    ax.set_xticks(places, rows["parameter"], rotation=60, ha="right",
                  fontsize="small")
    # Both Sobol' indices are fractions of the variance on one axis.
    ax.set_ylabel("Sobol' index (S1, ST)" if method == "sobol"
                  else _index_label(shown[0][0], score))
    ax.legend(loc="best", fontsize="small")
    return _finish(ax, title or f"{score_row(score)['label']} over {window}",
                   path)


def plot_morris_plane(table, score=None, window=None, ax=None, path=None,
                      title=None):
    """The mu*-sigma plane of a Morris screening: each parameter a point
    at its mean absolute effect and the spread of its effects, named. A
    parameter far right matters; one high up interacts or acts unevenly.

    >>> table = tamru.sensitivity(forcing, method="morris", progress=False)
    >>> fig = tamru.plot_morris_plane(table, path="morris.png")
    """
    method, columns = _method_of(table)
    if method != "morris":
        raise ValueError("the mu*-sigma plane is a Morris screening's")
    rows, score, window = _one_score_and_window(table, score, window)
    ax = _axes(ax, (6, 5))
    ax.plot(rows["mu_star"], rows["sigma"], "o", color=SIMULATED_COLOR)
    for row in rows.itertuples():
        ax.annotate(row.parameter, (row.mu_star, row.sigma),
                    fontsize="x-small", xytext=(3, 3),
                    textcoords="offset points")
    ax.set_xlabel(_index_label(columns[1], score))
    ax.set_ylabel(_index_label(columns[2], score))
    return _finish(ax, title or f"{score_row(score)['label']} over {window}",
                   path)


def plot_sensitivity_windows(table, column=None, score=None, ax=None,
                             path=None, title=None):
    """A heatmap of one index (the total Sobol' index or mu* by default)
    of every parameter over every window of one score, the windows in
    their order.

    >>> table = tamru.sensitivity(forcing, method="morris", windows=168,
    ...                           progress=False)
    >>> fig = tamru.plot_sensitivity_windows(table, path="windows.png")
    """
    method, columns = _method_of(table)
    column = column or ("ST" if method == "sobol" else "mu_star")
    score = table["score"].iloc[0] if score is None else score
    rows = table[table["score"] == score]
    windows = list(dict.fromkeys(rows["window"]))
    parameters = list(dict.fromkeys(rows["parameter"]))
    grid = rows.pivot(index="parameter", columns="window", values=column)
    grid = grid.loc[parameters, windows]
    ax = _axes(ax, (max(6, 0.6 * len(windows) + 4), 5))
    image = ax.imshow(grid.to_numpy(dtype=float), aspect="auto",
                      cmap="viridis", interpolation="nearest")
    ax.set_yticks(range(len(parameters)), parameters, fontsize="small")
    ax.set_xticks(range(len(windows)), windows, rotation=60, ha="right",
                  fontsize="x-small")
    described = next(c for c in columns if c["key"] == column)
    ax.figure.colorbar(image, ax=ax, label=_index_label(described, score))
    return _finish(ax, title or score_row(score)["label"], path)
