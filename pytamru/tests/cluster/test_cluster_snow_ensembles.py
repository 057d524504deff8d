"""Ensembles with the snow routine: every member has the bits of tamru-fit
simulate --snow for its set and its forcing, and the air temperature and
the dates that drive the pack are inputs of the results folder."""

import subprocess

import numpy
import pandas
import pytest
import xarray

import tamru
from tamru.cluster import (forcing_ensemble, latin_hypercube,
                           parameter_ensemble, read_parameter_table)
from tamru.cluster.results import ResultsFolderError
from tamru.parameters import run_file_names

from cluster_support import run_command

# Late autumn of the snowy example, when the first snow falls and melts.
FIRST_ROW, STEPS = 7000, 800
# Snow parameters of three sets, after the example's model parameters: a
# swinging degree-day factor, so that the dates count too.
SNOW_SETS = [[-0.5, 1.0, 0.8, 2.5, 0.3, 0.05, 0.1],
             [0.0, 0.5, 0.6, 1.5, 0.0, 0.0, 0.2],
             [-1.5, 2.0, 0.9, 3.5, 0.5, 0.1, 0.0]]


@pytest.fixture
def snowy(tmp_path, examples):
    """A catchment folder with the cut forcing (data.csv), the example's
    parameters with the first snow set (var.txt) and the three sets as a
    table (sets.csv, a column a parameter by its name)."""
    folder = tmp_path / "snowy"
    folder.mkdir()
    with open(examples / "snowy.csv") as whole:
        lines = whole.read().splitlines()
    (folder / "data.csv").write_text(
        "\n".join(lines[:1] + lines[FIRST_ROW:FIRST_ROW + STEPS]) + "\n")
    model = list(tamru.Parameters.read(examples / "var.txt"))
    table = pandas.DataFrame([model + snow for snow in SNOW_SETS],
                             columns=run_file_names(snow=True))
    table.to_csv(folder / "sets.csv", index=False)
    (folder / "var.txt").write_text(
        tamru.Parameters(model).to_text()
        + "".join("%r\n" % value for value in SNOW_SETS[0]))
    return folder


def tamru_fit_discharge(binary, folder, values, *options):
    """The discharge tamru-fit simulate --snow writes for the 21 values."""
    (folder / "set.txt").write_text("".join("%r\n" % v for v in values))
    subprocess.run([str(binary), "simulate", "--snow", "-p", "set.txt",
                    "--output", "q.csv", *options], cwd=folder, check=True,
                   capture_output=True, timeout=300)
    return pandas.read_csv(folder / "q.csv",
                           float_precision="round_trip").iloc[:, 1].to_numpy()


def test_a_snowy_ensemble_member_is_tamru_fit_simulate_snow(
        snowy, scheduler_address, tamru_fit_binary, tmp_path):
    run = run_command("ensemble", snowy, "--table", snowy / "sets.csv",
                      "--snow", "--forcing", snowy / "data.csv",
                      "--threshold=-1e9", "--scheduler", scheduler_address,
                      "--quiet", "--no-plot", "--output", tmp_path / "out")
    assert run.returncode == 0, run.stderr
    with xarray.open_dataset(tmp_path / "out" / "ensemble.nc") as dataset:
        discharge = dataset["discharge"].values
        assert list(dataset["parameter"].values) == list(
            run_file_names(snow=True))
    sets = read_parameter_table(snowy / "sets.csv", snow=True)
    for k, values in enumerate(sets):
        expected = tamru_fit_discharge(tamru_fit_binary, snowy, values,
                                       "--forcing", "data.csv")
        assert discharge[k].tobytes() == expected.tobytes(), k
    # The sets differ in their snow parameters alone, and so do their runs.
    assert discharge[0].tobytes() != discharge[1].tobytes()


def test_a_snowy_forcing_ensemble_runs_each_member_on_its_temperature(
        snowy, client, tamru_fit_binary):
    forcing = tamru.read_forcing(snowy / "data.csv")
    values = list(tamru.parameters.read_with_snow(snowy / "var.txt"))
    colder = forcing.copy()
    colder["temperature"] -= 3.0
    colder.to_csv(snowy / "colder.csv", index_label="time",
                  columns=["precipitation", "evaporation", "observed",
                           "temperature"],
                  header=["P", "E", "Q", "T"], date_format="%Y-%m-%dT%H:%M")
    members = [forcing, colder]
    run = forcing_ensemble(
        values, [m.precipitation for m in members],
        [m.evaporation for m in members], forcing.observed,
        members=["as is", "colder"], start=forcing.start, snow=True,
        temperature=[m.temperature for m in members], client=client,
        progress=False)
    discharge = run.dataset["discharge"].values
    for k, name in enumerate(["data.csv", "colder.csv"]):
        expected = tamru_fit_discharge(tamru_fit_binary, snowy, values,
                                       "--forcing", name)
        assert discharge[k].tobytes() == expected.tobytes(), name


def test_the_samples_with_snow_are_drawn_within_the_snow_bounds(snowy):
    (snowy / "bounds.txt").write_text("snowfallCorrection 0.7 0.75\n")
    sets = latin_hypercube(50, snowy / "bounds.txt", seed=2, snow=True)
    assert sets.shape == (50, 21)
    correction = sets[:, run_file_names(snow=True).index(
        "snowfallCorrection")]
    assert 0.7 <= correction.min() < correction.max() <= 0.75
    # Without snow the same bounds are refused, as tamru-fit refuses them.
    with pytest.raises(ValueError, match="snowfallCorrection, a parameter "
                       "of the snow routine, to a calibration without snow"):
        latin_hypercube(50, snowy / "bounds.txt", seed=2)


def changed_temperature(forcing):
    warmer = forcing.copy()
    warmer["temperature"] += 0.5
    return warmer, {}


def other_dates(forcing):
    return forcing.reset_index(drop=True), {"start": "2021-01-01"}


@pytest.mark.parametrize("change", [changed_temperature, other_dates])
def test_a_snowy_results_folder_holds_the_temperature_and_dates(
        snowy, client, tmp_path, change):
    """The air temperature and the first step's time drive the pack, so a
    folder made with others is refused; the same inputs go on from it."""
    forcing = tamru.read_forcing(snowy / "data.csv")
    sets = read_parameter_table(snowy / "sets.csv", snow=True)
    options = dict(snow=True, threshold=-1e9, client=client,
                   progress=False, output=tmp_path / "out")
    parameter_ensemble(sets, forcing, **options)
    again = parameter_ensemble(sets, forcing, **options)
    assert (again.computed, again.reused) == (0, 1)
    changed, more = change(forcing)
    with pytest.raises(ResultsFolderError):
        parameter_ensemble(sets, changed, **options, **more)


def test_a_forcing_ensemble_names_the_member_without_temperature(snowy):
    forcing = tamru.read_forcing(snowy / "data.csv")
    values = tamru.parameters.read_with_snow(snowy / "var.txt")
    spoilt = numpy.array(forcing.temperature)
    spoilt[4] = numpy.nan
    cases = {"member 2: the snow routine needs the air temperature T of "
             "every step; step 5 (2019-10-19T19:00) has none":
             [forcing.temperature, spoilt],
             "member 1: the snow routine needs the air temperature T of "
             "every step; the forcing has no T": [None, forcing.temperature]}
    for message, temperature in cases.items():
        with pytest.raises(ValueError) as raised:
            forcing_ensemble(values, [forcing.precipitation] * 2,
                             [forcing.evaporation] * 2, forcing.observed,
                             start=forcing.start, snow=True,
                             temperature=temperature, progress=False)
        assert str(raised.value) == message
