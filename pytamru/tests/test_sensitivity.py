"""Sensitivity analysis: tamru-fit and Python give the same table and
NetCDF file to the byte, whatever the threads, with snow too; the tables
without snow keep their bits; both methods find the same leading
parameters on the example; a refusal reads alike in both doors; undefined
scores are counted, never folded in; a warm forcing gives the snow
parameters no weight."""

import hashlib
import importlib
import math
import subprocess

import numpy
import pytest

import tamru
from tamru.parameters import SNOW_FILE_NAMES

sensitivity_module = importlib.import_module("tamru.sensitivity")


def fit_table(binary, folder, out, *options):
    """The CSV table tamru-fit sensitivity writes with options."""
    done = subprocess.run(
        [str(binary), "sensitivity", "-C", str(folder), "--table", str(out),
         "-q", *options], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return out.read_bytes()


CASES = [
    ("sobol", ["--samples", "32", "-o", "nse,kge_sqrt"],
     dict(samples=32, scores="nse,kge_sqrt")),
    ("morris", ["--trajectories", "6", "--levels", "6", "-o", "rmse",
                "--windows", "168"],
     dict(trajectories=6, levels=6, scores=["rmse"], windows=168)),
]


@pytest.mark.parametrize("method,options,arguments", CASES,
                         ids=[case[0] for case in CASES])
def test_every_door_writes_the_same_table(method, options, arguments,
                                         example_folder, tamru_fit_binary,
                                         tmp_path, example_forcing):
    fit = fit_table(tamru_fit_binary, example_folder, tmp_path / "fit.csv",
                    "-m", method, "-j", "1", "--seed", "7", *options)
    python = tmp_path / "python.csv"
    table = tamru.sensitivity(example_forcing, method=method, seed=7,
                              threads=2, progress=False, table=python,
                              **arguments)
    assert python.read_bytes() == fit
    header = fit.decode().splitlines()[0].split(",")
    assert header == list(table.columns)
    assert len(table) == len(fit.decode().splitlines()) - 1


def test_the_columns_come_from_the_method_table():
    for row in sensitivity_module.METHOD_TABLE:
        assert len(row["columns"]) == 4
    assert tamru.DEFAULT_SENSITIVITY_METHOD in tamru.SENSITIVITY_METHODS
    assert [column["key"] for column in
            sensitivity_module.index_columns("sobol")] == [
                "S1", "S1_conf", "ST", "ST_conf"]


# The parameter that matters most to KGE on the example, and the four that
# matter most, are the same by Sobol's total index and by Morris's mean
# absolute effect.
def test_morris_and_sobol_rank_the_same_leading_parameters(example_forcing):
    sobol = tamru.sensitivity(example_forcing, samples=512, progress=False)
    morris = tamru.sensitivity(example_forcing, method="morris",
                               trajectories=50, progress=False)
    by_sobol = list(sobol.nlargest(4, "ST")["parameter"])
    by_morris = list(morris.nlargest(4, "mu_star")["parameter"])
    assert by_sobol[0] == by_morris[0] == "freeWaterCapacity"
    assert set(by_sobol) == set(by_morris)


@pytest.mark.parametrize("samples,message", [
    ("1000", "--samples 1000: must be a power of two, such as 512 or 1024"),
    ("3", "--samples 3: must be a power of two, such as 2 or 4"),
    ("1", "--samples 1: must be a power of two, such as 2 or 4"),
])
def test_samples_not_a_power_of_two_are_refused_alike(
        samples, message, example_folder, tamru_fit_binary, example_forcing):
    done = subprocess.run(
        [str(tamru_fit_binary), "sensitivity", "-C", str(example_folder),
         "--samples", samples], capture_output=True, text=True)
    assert done.returncode == 2
    assert done.stderr == f"tamru-fit: {message}\n"
    with pytest.raises(tamru.RequestError) as refusal:
        tamru.sensitivity(example_forcing, samples=int(samples),
                          progress=False)
    assert str(refusal.value) == message


# Over a window of constant observations NSE is undefined in every run:
# counted, its samples left out and its indices NaN, the other window's
# untouched.
def test_undefined_scores_are_counted(example_forcing):
    observed = numpy.array(example_forcing.observed, dtype=float)
    observed[756:] = 1.0
    table = tamru.sensitivity(example_forcing.precipitation,
                              example_forcing.evaporation, observed,
                              samples=16, scores="nse", windows=252,
                              progress=False)
    first, second = table.attrs["counts"]
    runs = table.attrs["runs"]
    assert (first["undefined_runs"], first["dropped_samples"]) == (0, 0)
    assert (second["undefined_runs"], second["dropped_samples"]) == (runs, 16)
    assert second["window"] == "757:1008"
    by_window = table.groupby("window")["ST"]
    assert by_window.apply(lambda s: s.isna().all())["757:1008"]
    assert not by_window.apply(lambda s: s.isna().any())["505:756"]


def test_a_dated_forcing_shows_windows_by_their_dates(examples):
    dated = tamru.read_forcing(examples / "data.txt", start="2021-06-01")
    table = tamru.sensitivity(dated, method="morris", trajectories=2,
                              windows="P7D", progress=False)
    assert list(table["window"].unique()) == [
        "2021-06-22T00:00/2021-06-28T23:00",
        "2021-06-29T00:00/2021-07-05T23:00",
        "2021-07-06T00:00/2021-07-12T23:00"]
    assert not math.isnan(table["mu_star"].iloc[0])


# The NetCDF file holds the CSV table's numbers to the bit, a variable per
# score and column with the score table's units, and the pairs above the
# diagonal only.
def test_the_netcdf_file_holds_the_tables_numbers(example_folder,
                                                  tamru_fit_binary, tmp_path):
    import pandas
    import xarray

    nc = tmp_path / "indices.nc"
    fit_table(tamru_fit_binary, example_folder, tmp_path / "t.csv",
              "-m", "morris", "--trajectories", "4", "-o", "rmse,nse",
              "--windows", "252", "--output", str(nc))
    table = pandas.read_csv(tmp_path / "t.csv", float_precision="round_trip")
    with xarray.open_dataset(nc) as data:
        assert data["rmse_mu_star"].attrs["units"] == "m3 s-1"
        assert data["nse_sigma"].attrs["units"] == "1"
        assert list(data["window"].values) == ["505:756", "757:1008"]
        for row in table.itertuples():
            value = data[f"{row.score}_mu_star"].sel(
                window=row.window, parameter=row.parameter).item()
            assert value == row.mu_star or (math.isnan(value)
                                            and math.isnan(row.mu_star))
        assert data.attrs["method"] == "morris"


def test_the_pairs_lie_above_the_diagonal(example_folder, tamru_fit_binary,
                                          tmp_path):
    import xarray

    nc = tmp_path / "pairs.nc"
    fit_table(tamru_fit_binary, example_folder, tmp_path / "t.csv",
              "--samples", "8", "--second-order", "--output", str(nc),
              "--pairs", str(tmp_path / "pairs.csv"))
    with xarray.open_dataset(nc) as data:
        s2 = data["kge_S2"].values[0]
    above = numpy.triu(numpy.ones_like(s2, dtype=bool), 1)
    assert not numpy.isnan(s2[above]).any()
    assert numpy.isnan(s2[~above]).all()
    assert len((tmp_path / "pairs.csv").read_text().splitlines()) == \
        1 + len(s2) * (len(s2) - 1) // 2


# The tables of the analysis without snow keep the bits they had before
# the snow routine could be analysed (tamru-fit's files, written by the
# same library as Python's).
PINNED = [
    (["--samples", "16", "--second-order", "-o", "nse,kge", "--seed", "3",
      "-j", "2"],
     "c1c49a65fd9f43a5771c442ec44f6be0c57a0ec656dbab0181009328835fecb3"),
    (["-m", "morris", "--trajectories", "6", "-o", "rmse", "--windows",
      "168", "--seed", "5", "-j", "1"],
     "78d39f8a4707f55d5b8d447ea680d6c471a1021bb2d93c00539dad0da68b787c"),
]


@pytest.mark.parametrize("options,digest", PINNED,
                         ids=["sobol", "morris"])
def test_without_snow_the_tables_keep_their_bits(options, digest,
                                                 example_folder,
                                                 tamru_fit_binary, tmp_path):
    table = fit_table(tamru_fit_binary, example_folder, tmp_path / "t.csv",
                      *options)
    assert hashlib.sha256(table).hexdigest() == digest


# Winter and spring cut from the snowy example: snow falls, lies and melts.
SNOWY_FIRST_ROW, SNOWY_STEPS = 7000, 1200


@pytest.fixture
def snowy(tmp_path, examples):
    """A folder with the cut snowy forcing (forcing.csv)."""
    lines = (examples / "snowy.csv").read_text().splitlines()
    (tmp_path / "forcing.csv").write_text("\n".join(
        lines[:1] + lines[SNOWY_FIRST_ROW:SNOWY_FIRST_ROW + SNOWY_STEPS])
        + "\n")
    return tmp_path


SNOWY_CASES = [
    ("sobol", ["--samples", "8", "-o", "nse,kge"],
     dict(samples=8, scores="nse,kge")),
    ("morris", ["--trajectories", "4", "-o", "rmse", "--windows", "P20D"],
     dict(trajectories=4, scores="rmse", windows="P20D")),
]


# With snow, Python and tamru-fit write the same CSV table and the same
# NetCDF file to the byte, the snow parameters that their bounds leave free
# analysed after the model's.
@pytest.mark.parametrize("method,options,arguments", SNOWY_CASES,
                         ids=[case[0] for case in SNOWY_CASES])
def test_with_snow_every_door_writes_the_same_files(
        method, options, arguments, snowy, tamru_fit_binary):
    fit_table(tamru_fit_binary, snowy, snowy / "fit.csv", "--snow",
              "--forcing", str(snowy / "forcing.csv"), "-m", method,
              "--output", str(snowy / "fit.nc"), "--seed", "4", *options)
    forcing = tamru.read_forcing(snowy / "forcing.csv")
    table = tamru.sensitivity(forcing, method=method, seed=4, snow=True,
                              progress=False, table=snowy / "python.csv",
                              output=snowy / "python.nc", **arguments)
    assert (snowy / "python.csv").read_bytes() == \
        (snowy / "fit.csv").read_bytes()
    assert (snowy / "python.nc").read_bytes() == \
        (snowy / "fit.nc").read_bytes()
    snow_names = [name for name in SNOW_FILE_NAMES
                  if name != "degreeDayAmplitude"]
    assert list(table["parameter"].unique())[-len(snow_names):] == snow_names


# Warmer than every threshold, the snow parameters have no weight at all:
# every index 0, the model's untouched by the routine's presence.
def test_a_warm_forcing_gives_the_snow_parameters_no_weight(example_forcing):
    warm = numpy.full(len(example_forcing.precipitation), 15.0)
    table = tamru.sensitivity(example_forcing, method="morris",
                              trajectories=4, snow=True, temperature=warm,
                              progress=False)
    snow = table["parameter"].isin(SNOW_FILE_NAMES)
    columns = ["mu", "mu_star", "sigma", "mu_star_conf"]
    assert (table.loc[snow, columns] == 0).all().all()
    assert (table.loc[~snow, "mu_star"] > 0).any()


# A bounds file may fix or narrow the snow parameters under --snow: the
# fixed ones are not analysed.
def test_snow_bounds_are_read_with_snow(snowy, tamru_fit_binary):
    (snowy / "bounds.txt").write_text("thresholdTemperature 0\n"
                                      "degreeDayFactor 1 3\n")
    fit_table(tamru_fit_binary, snowy, snowy / "t.csv", "--snow",
              "--forcing", str(snowy / "forcing.csv"), "-m", "morris",
              "--trajectories", "2")
    names = {line.split(",")[2] for line in
             (snowy / "t.csv").read_text().splitlines()[1:]}
    assert "degreeDayFactor" in names
    assert "thresholdTemperature" not in names
