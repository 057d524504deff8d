"""The snow routine from Python: the bits tamru-fit --snow gives, for the
series, the scores and a calibration; a forcing too warm for snow gives the
bits of a run without it; and the requests a run with snow refuses."""

import csv
import io
import subprocess

import numpy
import pandas
import pytest

import tamru
from tamru.parameters import read_with_snow, run_parameter_names
from tamru.simulate import SERIES_TABLE, SNOW_SERIES_TABLE

# A forcing of winter and spring, cut from the snowy example: snow falls,
# lies and melts, and the observed discharge varies.
FIRST_ROW, STEPS = 7000, 1500
# The snow routine's parameters after the model's: a degree-day factor that
# swings over the year, so that the forcing's dates count.
SNOW = [-0.5, 1.0, 0.8, 2.5, 0.3, 0.05, 0.1]
SERIES = [row["name"] for row in SERIES_TABLE + SNOW_SERIES_TABLE]


@pytest.fixture
def snowy(tmp_path, examples):
    """A folder with the cut forcing (forcing.csv) and the example's
    parameters with snow (snow.txt)."""
    with open(examples / "snowy.csv") as whole:
        lines = whole.read().splitlines()
    (tmp_path / "forcing.csv").write_text(
        "\n".join(lines[:1] + lines[FIRST_ROW:FIRST_ROW + STEPS]) + "\n")
    model = (examples / "var.txt").read_text()
    (tmp_path / "snow.txt").write_text(
        model + "".join(f"{value!r}\n" for value in SNOW))
    return tmp_path


def values_with_snow(folder):
    return list(read_with_snow(folder / "snow.txt"))


def tamru_fit(binary, folder, *arguments):
    return subprocess.run([str(binary), *arguments], cwd=folder,
                          capture_output=True, text=True, check=True,
                          timeout=300)


def read_series(path):
    table = pandas.read_csv(path, float_precision="round_trip")
    table.columns = [name.split(" ")[0] for name in table.columns]
    return table


def test_the_series_have_the_bits_of_tamru_fit(snowy, tamru_fit_binary):
    tamru_fit(tamru_fit_binary, snowy, "simulate", "--snow", "--forcing",
              "forcing.csv", "-p", "snow.txt", "--series", "all",
              "--output", "series.csv")
    expected = read_series(snowy / "series.csv")
    forcing = tamru.read_forcing(snowy / "forcing.csv")
    run = tamru.simulate(values_with_snow(snowy), forcing, snow=True,
                         components=True)
    assert list(run._fields) == SERIES
    for name in SERIES:
        assert (getattr(run, name).to_numpy().tobytes()
                == expected[name].to_numpy().tobytes()), name
    # Snow fell, lay and melted in the cut: the routine did its work.
    assert run.snowpack.max() > 0 and run.melt.max() > 0


def test_the_scores_and_balance_are_those_of_tamru_fit(snowy,
                                                       tamru_fit_binary):
    arguments = ["score", "--snow", "--forcing", "forcing.csv", "-p",
                 "snow.txt"]
    table = tamru_fit(tamru_fit_binary, snowy, *arguments, "--csv").stdout
    expected = {row["score"]: float(row["value"]) if row["value"] else None
                for row in csv.DictReader(io.StringIO(table))}
    forcing = tamru.read_forcing(snowy / "forcing.csv")
    values = values_with_snow(snowy)
    report = tamru.scores(forcing.observed,
                          tamru.simulate(values, forcing, snow=True))
    assert {label: report[key] for key, label in report.labels.items()} \
        == expected
    printed = tamru_fit(tamru_fit_binary, snowy, *arguments).stdout
    lines = printed[printed.index("water balance"):].splitlines()
    balance = tamru.water_balance(values, forcing, snow=True)
    assert [lines[1].split()[-1], lines[4].split()[3]] == [
        "%.3f" % balance[key]
        for key in ("precipitation", "storage_change")]
    # Both name what the storage holds, the pack too, in the same words.
    assert lines[4].endswith("(%s, end minus start)" % balance["storage"])
    assert balance["storage"] == "tension and free water and the snowpack"


def test_bounds_name_the_snow_parameters_as_tamru_fit_reads_them(
        snowy, tamru_fit_binary):
    (snowy / "bounds.txt").write_text("snowfallCorrection 0.6 0.65\n"
                                      "thresholdTemperature 0\n")
    options = ["--budget", "300", "--seed", "2", "--method", "dds"]
    tamru_fit(tamru_fit_binary, snowy, "calibrate", "--snow", "--forcing",
              "forcing.csv", "-b", "bounds.txt", "-q", "--output", "fit.txt",
              *options)
    forcing = tamru.read_forcing(snowy / "forcing.csv")
    by_name = {"snowfall_correction": (0.6, 0.65), "threshold_temperature": 0}
    for bounds in (by_name, snowy / "bounds.txt"):
        result = tamru.calibrate(forcing, snow=True, bounds=bounds,
                                 budget=300, seed=2, method="dds",
                                 progress=False)
        result.write_parameters(snowy / "python.txt")
        assert ((snowy / "python.txt").read_bytes()
                == (snowy / "fit.txt").read_bytes())
        assert result.bounds["snowfall_correction"] == (0.6, 0.65)
        assert result.bounds["threshold_temperature"] == (0.0, 0.0)
        assert list(result.bounds) == list(run_parameter_names(snow=True))
        assert 0.6 <= result.snow[2] <= 0.65 and result.snow[0] == 0.0


def test_a_table_of_sets_with_snow_has_the_bits_of_each_set(snowy):
    forcing = tamru.read_forcing(snowy / "forcing.csv")
    values = values_with_snow(snowy)
    other = values[:-7] + [0.0, 0.5, 0.6, 1.5, 0.0, 0.0, 0.2]
    table = tamru.simulate([values, other], forcing, snow=True)
    for row, one in zip(table.to_numpy(), (values, other)):
        alone = tamru.simulate(one, forcing, snow=True).to_numpy()
        assert row.tobytes() == alone.tobytes()
    with pytest.raises(ValueError, match="with snow needs 21 columns"):
        tamru.simulate([values[:14]], forcing, snow=True)


def test_a_saved_state_shows_its_snowpack(snowy):
    forcing = tamru.read_forcing(snowy / "forcing.csv")
    _, state = tamru.simulate(values_with_snow(snowy), forcing, snow=True,
                              return_state=True)
    names = [row["name"] for row in tamru.SNOW_STATE_TABLE]
    assert names == ["snowpack_solid_water", "snowpack_liquid_water"]
    assert list(state.values) == [row["name"] for row in
                                  tamru.STATE_TABLE + tamru.SNOW_STATE_TABLE]
    # The values are the state file's, which holds them by the same names.
    for name in names:
        line = next(line for line in state.to_text().splitlines()
                    if line.startswith(name + " "))
        assert float(line.split()[1]) == state.values[name]
        assert f"{name}={state.values[name]!r}" in repr(state)
    assert state.snowpack
    _, plain = tamru.simulate(values_with_snow(snowy)[:14], forcing,
                              return_state=True)
    assert not plain.snowpack
    assert "snowpack" not in repr(plain) and not set(names) & set(
        plain.values)


def test_a_calibration_writes_the_parameter_file_of_tamru_fit(
        snowy, tamru_fit_binary):
    options = ["--budget", "400", "--seed", "3", "--method", "dds"]
    tamru_fit(tamru_fit_binary, snowy, "calibrate", "--snow", "--forcing",
              "forcing.csv", "-q", "--output", "fit.txt", *options)
    result = tamru.calibrate(tamru.read_forcing(snowy / "forcing.csv"),
                             snow=True, budget=400, seed=3, method="dds",
                             progress=False)
    result.write_parameters(snowy / "python.txt")
    assert ((snowy / "python.txt").read_bytes()
            == (snowy / "fit.txt").read_bytes())
    assert len(result.snow) == len(SNOW)
    # The trace names the snow parameters searched.
    assert "snowfallCorrection" in result.trace.dtype.names


# Hot enough for any threshold of the snow's domain: no snow falls or lies.
WARM = 40.0


@pytest.mark.parametrize("dated", [False, True])
def test_a_warm_forcing_gives_the_bits_of_a_run_without_snow(snowy, dated):
    forcing = tamru.read_forcing(snowy / "forcing.csv")
    forcing["temperature"] = WARM
    values = values_with_snow(snowy)
    if not dated:
        forcing = forcing.reset_index(drop=True)
        values[-3] = 0.0  # no seasonal swing without dates
    model = values[:len(tamru.PARAMETER_NAMES)]
    with_snow = tamru.simulate(values, forcing, snow=True, components=True)
    without = tamru.simulate(model, forcing, components=True)
    for name, series in zip(without._fields, without):
        assert (getattr(with_snow, name).to_numpy().tobytes()
                == series.to_numpy().tobytes()), name
    assert not with_snow.snowpack.any()
    # The same numbers; the storage names the pack it holds.
    assert (tamru.water_balance(values, forcing, snow=True)
            == {**tamru.water_balance(model, forcing),
                "storage": "tension and free water and the snowpack"})


def test_python_and_tamru_fit_save_the_same_snowy_state(snowy,
                                                       tamru_fit_binary):
    tamru_fit(tamru_fit_binary, snowy, "simulate", "--snow", "--forcing",
              "forcing.csv", "-p", "snow.txt", "--output", "q.csv",
              "--save-state", "state.txt")
    forcing = tamru.read_forcing(snowy / "forcing.csv")
    _, state = tamru.simulate(values_with_snow(snowy), forcing, snow=True,
                              return_state=True)
    assert state.to_text() == (snowy / "state.txt").read_text()
    assert "snowpack_solid_water" in state.to_text()


def forcing_of(temperature, dated=True):
    steps = len(temperature)
    index = (pandas.date_range("2021-01-01", periods=steps, freq="h")
             if dated else None)
    return tamru.Forcing([1.0] * steps, [0.1] * steps, [1.0] * steps,
                         temperature=temperature, index=index)


MODEL = [0.02, 0.6, 20, 60, 40, 0.3, 0.9, 0.1, 20, 1.2, 0.4, 0.1, 0.99, 0.8]

# Each: the request and the refusal's type and words.
REFUSALS = {
    "a missing temperature named by its step and time": (
        lambda: tamru.simulate(MODEL + SNOW, forcing_of([1, numpy.nan, 2]),
                               snow=True),
        ValueError, "the snow routine needs the air temperature T of every "
        "step; step 2 (2021-01-01T01:00) has none"),
    "an infinite temperature": (
        lambda: tamru.water_balance(MODEL + SNOW,
                                    forcing_of([1, 2, -numpy.inf]),
                                    snow=True),
        ValueError, "that of step 3 (2021-01-01T02:00) is -inf"),
    "no temperature": (
        lambda: tamru.simulate(MODEL + SNOW, [1, 2], [0, 0], snow=True),
        ValueError, "the snow routine needs the air temperature T of every "
        "step; the forcing has no T"),
    "a swing of the degree-day factor without dates": (
        lambda: tamru.simulate(MODEL + SNOW, [1, 2], [0, 0], snow=True,
                               temperature=[0, 1]),
        ValueError, "the snow parameters: degreeDayAmplitude 0.3 swings the "
        "degree-day factor over the year, which needs the dates of the "
        "steps"),
    "a snow parameter outside its domain": (
        lambda: tamru.simulate(MODEL + SNOW[:2] + [-1] + SNOW[3:],
                               forcing_of([1, 2]), snow=True),
        ValueError, "the snow parameters: snowfallCorrection -1 is outside "
        "its domain"),
    "the model's 14 alone": (
        lambda: tamru.simulate(MODEL, forcing_of([1, 2]), snow=True),
        ValueError, "a run with snow has 21 parameters"),
    "a temperature without snow": (
        lambda: tamru.simulate(MODEL, [1, 2], [0, 0], temperature=[0, 1]),
        TypeError, "temperature is read by a run with snow only"),
    "temperatures of another length": (
        lambda: tamru.simulate(MODEL + SNOW[:4] + [0] + SNOW[5:], [1, 2],
                               [0, 0], snow=True, temperature=[0, 1, 2]),
        ValueError, "the series differ in length"),
}


@pytest.mark.parametrize("case", REFUSALS)
def test_a_run_with_snow_refuses(case):
    request, kind, words = REFUSALS[case]
    with pytest.raises(kind) as raised:
        request()
    assert words in str(raised.value)
