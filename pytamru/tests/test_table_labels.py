"""Every door writes a score, parameter or series as the library's tables
have it: the same key or name, label, long name and unit in tamru-fit's
CSV and NetCDF files, in the Python package's objects and frames, and in
the NetCDF attributes it derives. The units are UDUNITS-2 strings."""

import csv
import io
import shutil
import subprocess

import netCDF4
import pandas
import pytest

import tamru
from tamru.parameters import PARAMETER_TABLE, snake_case
from tamru.scores import SCORE_TABLE, score_attributes
from tamru.simulate import SERIES_TABLE

BUDGET = 60


@pytest.fixture(scope="module")
def fit_outputs(tmp_path_factory, tamru_fit_binary, examples):
    """tamru-fit's score table, series (CSV and NetCDF) and trace of the
    example catchment, every parameter searched."""
    folder = tmp_path_factory.mktemp("fit")
    for name in ("data.txt", "var.txt"):
        shutil.copy(examples / name, folder / name)
    (folder / "bounds.txt").write_text("initialMoistureRatio 0.5 0.7\n")

    def run(*arguments):
        return subprocess.run([tamru_fit_binary, *arguments, "-C",
                               str(folder)], check=True, capture_output=True,
                              text=True).stdout

    scores = list(csv.DictReader(io.StringIO(run("score", "--csv",
                                                 "--all"))))
    for series in ("series.csv", "series.nc"):
        run("simulate", "--series", "all", "--output", str(folder / series))
    run("calibrate", "-m", "dds", "--budget", str(BUDGET), "--trace",
        str(folder / "trace.csv"), "-q")
    header = (folder / "series.csv").read_text().splitlines()[0]
    return {"score_labels": [row["score"] for row in scores],
            "series_header": header.split(","),
            "series_nc": netCDF4.Dataset(folder / "series.nc"),
            "trace_header": (folder / "trace.csv").read_text()
            .splitlines()[0].split(","),
            "bounds": folder / "bounds.txt"}


@pytest.fixture(scope="module")
def python_outputs(examples, fit_outputs):
    """The Python package's simulation, scores and calibration trace of the
    same catchment and bounds."""
    forcing = tamru.read_forcing(examples / "data.txt", start="2021-06-01")
    parameters = tamru.Parameters.read(examples / "var.txt")
    simulation = tamru.simulate(parameters, forcing, components=True)
    result = tamru.calibrate(forcing, bounds=fit_outputs["bounds"],
                             method="dds", budget=BUDGET, progress=False)
    return {"simulation": simulation,
            "scores": tamru.scores(forcing["observed"],
                                   simulation.discharge),
            "trace": pandas.DataFrame(result.trace)}


def udunits_reads(unit):
    """Whether UDUNITS-2 parses the unit."""
    return subprocess.run(["udunits2", "-H", unit, "-W", ""],
                          capture_output=True).returncode == 0


@pytest.mark.parametrize("row", SERIES_TABLE, ids=lambda row: row["name"])
def test_a_series_is_spelled_as_the_series_table(row, fit_outputs,
                                                 python_outputs):
    name, unit = row["name"], row["unit"]
    assert "%s (%s)" % (name, unit) in fit_outputs["series_header"]
    variable = fit_outputs["series_nc"][name]
    assert (variable.units, variable.long_name) == (unit, row["description"])
    assert getattr(python_outputs["simulation"], name).name == name
    assert udunits_reads(unit)


def test_the_simulation_has_the_series_table_s_fields_in_order():
    assert tamru.Simulation._fields == tuple(row["name"]
                                             for row in SERIES_TABLE)


@pytest.mark.parametrize("row", SCORE_TABLE, ids=lambda row: row["key"])
def test_a_score_is_spelled_as_the_score_table(row, fit_outputs,
                                               python_outputs):
    key = row["key"]
    assert row["label"] in fit_outputs["score_labels"]
    assert key in python_outputs["scores"].as_dict()
    attributes = score_attributes(key)
    assert (attributes["long_name"], attributes["units"]) == (
        row["long_name"], row["unit"])
    assert udunits_reads(row["unit"])


def test_scores_come_in_the_score_table_s_order(fit_outputs, python_outputs):
    assert fit_outputs["score_labels"] == [row["label"]
                                           for row in SCORE_TABLE]
    assert list(python_outputs["scores"].as_dict()) == [
        row["key"] for row in SCORE_TABLE]


@pytest.mark.parametrize("row", PARAMETER_TABLE, ids=lambda row: row["name"])
def test_a_parameter_is_spelled_as_the_parameter_table(row, fit_outputs,
                                                       python_outputs):
    name = row["name"]
    assert name in fit_outputs["trace_header"]
    assert name in python_outputs["trace"].columns
    assert hasattr(tamru.Parameters, snake_case(name))
    assert udunits_reads(row["unit"])


def test_both_traces_have_one_header(fit_outputs, python_outputs):
    assert list(python_outputs["trace"].columns) == fit_outputs[
        "trace_header"]


@pytest.mark.parametrize("name, attribute", [
    ("imperviousFraction", "impervious_fraction"),
    ("freeWaterCurveExponent", "free_water_curve_exponent"),
    ("groundwaterRecession", "groundwater_recession"),
])
def test_snake_case_is_one_rule(name, attribute):
    assert snake_case(name) == attribute
    assert tamru.PARAMETER_NAMES[tamru.FILE_NAMES.index(name)] == attribute
