"""The cluster's files label every score, parameter and series as the
library's tables do: regional.nc and regional.csv, and an ensemble's
NetCDF file, hold the tables' keys, names, long names and units."""

import pytest
import xarray

import tamru

from tamru.cluster import latin_hypercube, parameter_ensemble
from tamru.cluster.regional_calibration import (RegionalSettings,
                                                calibrate_catchment,
                                                load_catchment,
                                                regional_dataset,
                                                summary_table)
from tamru.cluster.results import write_netcdf, write_table
from tamru.parameters import PARAMETER_TABLE
from tamru.scores import SCORE_TABLE
from tamru.simulate import SERIES_TABLE


@pytest.fixture(scope="module")
def regional_files(catchments, tmp_path_factory):
    """regional.nc (opened) and regional.csv's header of one calibration,
    built by the functions a run calls."""
    settings = RegionalSettings(method="dds", budget=20, period=(100, 400))
    data = load_catchment(catchments / "alder", settings)
    record = calibrate_catchment(data, 1, settings)
    folder = tmp_path_factory.mktemp("regional")
    write_netcdf(regional_dataset([record], range(1, 2), settings, []),
                 folder / "regional.nc")
    write_table(summary_table([record], []), folder / "regional.csv")
    with xarray.open_dataset(folder / "regional.nc") as written:
        written.load()
    header = (folder / "regional.csv").read_text().splitlines()[0]
    return written, header.split(",")


@pytest.fixture(scope="module")
def ensemble_file(catchments, scheduler_address, tmp_path_factory):
    """The NetCDF file of a parameter ensemble of four sets (opened)."""
    output = tmp_path_factory.mktemp("ensemble")
    forcing = tamru.read_forcing(catchments / "alder" / "data.txt")
    parameter_ensemble(latin_hypercube(4, seed=5), forcing, threshold=-1e9,
                       output=output, scheduler=scheduler_address,
                       progress=False)
    with xarray.open_dataset(output / "ensemble.nc") as written:
        written.load()
    return written


def cf_attributes(row):
    attributes = {"long_name": row["long_name"], "units": row["unit"]}
    if row["note"]:
        attributes["comment"] = row["note"]
    return attributes


@pytest.mark.parametrize("row", SCORE_TABLE, ids=lambda row: row["key"])
def test_a_score_is_labelled_as_the_score_table(row, regional_files,
                                                ensemble_file):
    regional_nc, regional_header = regional_files
    key = row["key"]
    assert regional_nc[key].attrs == cf_attributes(row)
    in_summary = {"calibration_" + key,
                  "validation_" + key} <= set(regional_header)
    assert in_summary == row["headline"]
    if row["headline"]:
        assert ensemble_file[key].attrs == cf_attributes(row)
    else:
        assert key not in ensemble_file


@pytest.mark.parametrize("index, row", [
    pytest.param(index, row, id=row["name"])
    for index, row in enumerate(PARAMETER_TABLE)])
def test_a_parameter_is_named_as_the_parameter_table(index, row,
                                                     regional_files,
                                                     ensemble_file):
    regional_nc, regional_header = regional_files
    for written in (regional_nc, ensemble_file):
        assert written["parameter"].values[index] == row["name"]
        assert written["parameter_units"].values[index] == row["unit"]
    assert row["name"] in regional_header


def test_the_objective_value_has_its_score_s_unit(regional_files):
    regional_nc, _ = regional_files
    kge = next(row for row in SCORE_TABLE if row["key"] == "kge")
    assert regional_nc["objective_value"].attrs["units"] == kge["unit"]


@pytest.mark.parametrize("variable", ["discharge", "discharge_quantile",
                                      "observed_discharge"])
def test_discharges_are_labelled_as_the_series_table(variable,
                                                     ensemble_file):
    discharge = next(row for row in SERIES_TABLE if row["name"] ==
                     "discharge")
    attributes = ensemble_file[variable].attrs
    assert attributes["units"] == discharge["unit"]
    assert discharge["description"] in attributes["long_name"]
