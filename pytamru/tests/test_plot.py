import struct

import numpy
import pandas
import pytest
from matplotlib.figure import Figure
from matplotlib.patches import StepPatch

import tamru


def png_size(path):
    """(width, height) from a PNG file's header."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", data[16:24])


@pytest.fixture(scope="module")
def week():
    """A week of hourly values with one storm and two missing
    observations."""
    steps = 168
    times = numpy.datetime64("2024-06-01T00") + numpy.arange(steps).astype(
        "timedelta64[h]")
    p = numpy.zeros(steps)
    p[30:36] = [2, 8, 15, 6, 1, 0.5]
    e = numpy.full(steps, 0.15)
    return times, p, e


def test_hydrograph_png_has_both_series_precipitation_and_labels(
        tmp_path, week, example_parameters):
    times, p, e = week
    simulated = tamru.simulate(example_parameters, p, e)
    observed = simulated * 1.1
    observed[[50, 51]] = [-999.0, numpy.nan]
    report = tamru.scores(observed, simulated, warmup=24)
    path = tmp_path / "hydrograph.png"

    fig = tamru.plot_hydrograph(times, observed, simulated, precipitation=p,
                                scores=report, warmup=24, path=path,
                                title="a week")

    assert png_size(path) == (1000, 450)
    assert path.stat().st_size > 10_000
    flow, rain = fig.axes
    assert flow.get_ylabel() == "discharge (m3 s-1)"
    assert flow.get_xlabel() == "time"
    assert flow.get_title() == "a week"
    assert rain.get_ylabel() == "precipitation (mm)"
    lines = {line.get_label().split(" (")[0]: line for line in flow.lines}
    assert lines["observed"].get_ydata()[49] == observed[49]
    assert numpy.isnan(lines["observed"].get_ydata()[[50, 51]]).all()
    assert lines["simulated"].get_ydata().tobytes() == simulated.tobytes()
    bars = [patch for patch in rain.patches if isinstance(patch, StepPatch)]
    assert len(bars) == 1
    assert bars[0].get_data().values.tolist() == p.tolist()
    low, high = rain.get_ylim()
    assert low > high == 0  # hanging from the top
    legend = [text.get_text() for text in flow.get_legend().get_texts()]
    assert legend == ["warm-up",
                      f"simulated (NSE {report.nse:.3f}, KGE {report.kge:.3f}"
                      f", PBIAS {report.pbias:+.1f} %)",
                      "observed", "precipitation"]


@pytest.mark.parametrize("suffix, start", [(".svg", b"<?xml"),
                                           (".pdf", b"%PDF")])
def test_saved_format_follows_the_suffix(tmp_path, suffix, start):
    path = tmp_path / ("hydrograph" + suffix)
    tamru.plot_hydrograph(None, [1.0, 2.0, 1.5], [1.2, 1.8, 1.4], path=path)
    assert path.read_bytes().startswith(start)


def test_draws_on_given_axes_over_a_pandas_index(tmp_path):
    index = pandas.date_range("2024-01-01", periods=4, freq="h")
    observed = pandas.Series([1.0, 3.0, 2.0, 1.0], index=index)
    fig = Figure()
    ax = fig.add_subplot()
    returned = tamru.plot_hydrograph(None, observed, [1.0, 2.5, 2.0, 1.2],
                                     scores={"NSE": 0.8, "KGE": None}, ax=ax)
    assert returned is fig and fig.axes == [ax]
    assert ax.get_xlabel() == "time"
    assert ax.lines[0].get_label() == "simulated (NSE 0.800, KGE undefined)"


def test_unequal_series_are_refused():
    with pytest.raises(ValueError, match="observed 3, precipitation 2"):
        tamru.plot_hydrograph(None, [1.0, 2.0, 3.0], [1.0, 2.0, 3.0],
                              precipitation=[1.0, 2.0])


def test_trace_plot(tmp_path, example_forcing):
    result = tamru.calibrate(*example_forcing, method="dds", budget=150,
                             progress=False)
    path = tmp_path / "trace.png"
    fig = tamru.plot_trace(result, path=path)
    assert png_size(path) == (800, 450)
    (ax,) = fig.axes
    assert ax.get_xlabel() == "evaluation" and ax.get_ylabel() == "KGE"
    points, best = ax.lines
    assert points.get_label() == "evaluated"
    assert best.get_label() == "best so far"
    assert points.get_ydata().tolist() == result.trace["value"].tolist()
    assert ax.get_ylim()[1] > result.value
    # The trace as a pandas table draws the same.
    table = pandas.DataFrame(result.trace)
    again = tamru.plot_trace(table, objective="kge").axes[0]
    assert again.lines[1].get_ydata().tolist() == best.get_ydata().tolist()


@pytest.mark.parametrize("objective, label", [
    ("kge_prime", "KGE'"), ("kge-prime", "KGE'"), ("log-nse", "NSE log"),
    ("rmse", "RMSE (m3 s-1)"), (None, "objective"), ("custom", "custom")])
def test_trace_axis_is_labelled_from_the_objective_table(objective, label):
    trace = {"evaluation": [1, 2], "value": [0.5, 0.7], "best": [0.5, 0.7]}
    fig = tamru.plot_trace(trace, objective=objective)
    assert fig.axes[0].get_ylabel() == label


# Sensitivity figures: a bar (with its interval) per parameter and index,
# a point per parameter on the mu*-sigma plane, a cell per parameter and
# window; tamru-fit's CSV table read by pandas draws as the DataFrame does.
@pytest.fixture(scope="module")
def morris_table(example_forcing):
    return tamru.sensitivity(example_forcing, method="morris",
                             trajectories=4, windows=168, progress=False)


def test_sensitivity_bars_have_their_intervals(tmp_path, example_forcing):
    table = tamru.sensitivity(example_forcing, samples=16, progress=False)
    path = tmp_path / "bars.png"
    fig = tamru.plot_sensitivity(table, path=path)
    ax = fig.axes[0]
    assert len(ax.patches) == 2 * len(table)
    assert len(ax.containers) == 4  # two bar sets, two error bar sets
    assert ax.get_ylabel() == "Sobol' index (S1, ST)"
    png_size(path)


def test_morris_plane_and_windows(tmp_path, morris_table):
    parameters = morris_table["parameter"].nunique()
    windows = morris_table["window"].nunique()
    plane = tamru.plot_morris_plane(morris_table, window="673:840")
    assert len(plane.axes[0].texts) == parameters
    heat = tamru.plot_sensitivity_windows(morris_table,
                                          path=tmp_path / "heat.png")
    assert heat.axes[0].images[0].get_array().shape == (parameters, windows)
    assert "(1)" not in heat.axes[1].get_ylabel()
    csv = tmp_path / "t.csv"
    csv.write_text(morris_table.to_csv(index=False))
    again = tamru.plot_sensitivity(pandas.read_csv(csv), score="kge")
    assert len(again.axes[0].patches) == parameters
    assert again.axes[0].get_ylabel() == "mean absolute elementary effect"
    with pytest.raises(ValueError):
        tamru.plot_morris_plane(morris_table, window="no such window")
