"""The cluster's commands compute the evaporation from the air temperature
as tamru-fit's --pet does: ensembles give tamru-fit simulate --pet's bits,
a regional calibration that of tamru.calibrate on the same evaporation, a
sensitivity analysis the table of tamru-fit sensitivity --pet, and what the
library refuses is refused in its words."""

import subprocess

import numpy
import pandas
import pytest
import xarray

import tamru
from tamru.cluster.regional_calibration import RegionalSettings
from tamru.parameters import FILE_NAMES

from cluster_support import run_command

SITE = ("--pet", "oudin", "--latitude", "46.5", "--longitude", "7.25")
READING = dict(pet="oudin", latitude=46.5, longitude=7.25)


def write_hours(path, warmer=0.0, hours=240):
    """Ten days of rain, temperatures and discharge from 2021-03-19 (UTC),
    below -5 °C at night: no evaporation then."""
    rows = ["time,P,T,Q"]
    for k in range(hours):
        time = pandas.Timestamp("2021-03-19") + pandas.Timedelta(hours=k)
        rain = 2.5 if k % 9 == 0 else 0
        temperature = -8 + 0.5 * (k % 24) + warmer
        rows.append(f"{time:%Y-%m-%dT%H:%M}Z,{rain},{temperature},"
                    f"{1 + 0.01 * (k % 17)}")
    path.write_text("\n".join(rows) + "\n")


@pytest.fixture
def folder(tmp_path, examples):
    """A catchment folder of dated forcing without evaporation (w.csv), the
    example's parameters (var.txt) and two sets of them (sets.csv)."""
    folder = tmp_path / "catchments" / "warm"
    folder.mkdir(parents=True)
    write_hours(folder / "w.csv")
    parameters = tamru.Parameters.read(examples / "var.txt")
    parameters.write(folder / "var.txt")
    other = parameters.replace(upper_tension_capacity=30.0)
    pandas.DataFrame([parameters, other], columns=FILE_NAMES).to_csv(
        folder / "sets.csv", index=False)
    return folder


def tamru_fit_discharge(binary, folder, forcing, parameters="var.txt"):
    subprocess.run([str(binary), "simulate", "--forcing", forcing, *SITE,
                    "-p", parameters, "--output", "q.csv"], cwd=folder,
                   check=True, capture_output=True, timeout=300)
    return pandas.read_csv(folder / "q.csv",
                           float_precision="round_trip").iloc[:, 1].to_numpy()


def ensemble_discharge(folder, output, *options):
    run = run_command("ensemble", folder, *options, *SITE, "--workers", "1",
                      "--threshold=-1e9", "--quiet", "--no-plot", "--output",
                      output)
    assert run.returncode == 0, run.stderr
    with xarray.open_dataset(output / "ensemble.nc") as dataset:
        return dataset["discharge"].values


def test_a_parameter_ensemble_has_tamru_fit_simulate_pet_bits(
        folder, tmp_path, tamru_fit_binary):
    discharge = ensemble_discharge(folder, tmp_path / "out", "--table",
                                   folder / "sets.csv", "--forcing",
                                   folder / "w.csv")
    sets = pandas.read_csv(folder / "sets.csv", float_precision="round_trip")
    for k, row in enumerate(sets.to_numpy()):
        tamru.Parameters(row).write(folder / "set.txt")
        expected = tamru_fit_discharge(tamru_fit_binary, folder, "w.csv",
                                       "set.txt")
        assert discharge[k].tobytes() == expected.tobytes(), k


def test_every_member_of_a_forcing_ensemble_has_its_evaporation(
        folder, tmp_path, tamru_fit_binary):
    members = tmp_path / "members"
    members.mkdir()
    for k, warmer in enumerate([0.0, 6.0]):
        write_hours(members / ("member-%d.csv" % k), warmer)
    discharge = ensemble_discharge(folder, tmp_path / "out", "--members",
                                   members)
    for k in range(2):
        expected = tamru_fit_discharge(tamru_fit_binary, folder,
                                       members / ("member-%d.csv" % k))
        assert discharge[k].tobytes() == expected.tobytes(), k
    # The warmer member's evaporation takes more of the rain.
    assert discharge[1].sum() < discharge[0].sum()


def test_a_regional_calibration_runs_on_the_computed_evaporation(
        folder, tmp_path):
    output = tmp_path / "regional"
    run = run_command("regional", folder.parent, "--forcing", "w.csv",
                      *SITE, "--budget", "200", "--workers", "1", "--quiet",
                      "--no-plot", "--output", output)
    assert run.returncode == 0, run.stderr
    forcing = tamru.read_forcing(folder / "w.csv", **READING)
    periods = RegionalSettings().periods(forcing)
    serial = tamru.calibrate(forcing, budget=200, seed=1, progress=False,
                             period=periods["calibration"],
                             validation=periods["validation"])
    with xarray.open_dataset(output / "regional.nc") as dataset:
        found = dataset["parameter_value"].sel(catchment="warm",
                                               seed=1).values
    assert found.tobytes() == numpy.array(serial.parameters).tobytes()


def test_a_sensitivity_analysis_has_tamru_fit_sensitivity_pet_table(
        folder, tmp_path, tamru_fit_binary):
    analysis = ["-m", "morris", "--trajectories", "4", "--warmup", "48",
                "--forcing", "w.csv", *SITE]
    subprocess.run([str(tamru_fit_binary), "sensitivity", *analysis, "-q",
                    "--table", str(tmp_path / "fit.csv")], cwd=folder,
                   check=True, capture_output=True, timeout=300)
    output = tmp_path / "sensitivity"
    run = run_command("sensitivity", folder.parent, *analysis, "--workers",
                      "1", "--quiet", "--output", output)
    assert run.returncode == 0, run.stderr
    assert (output / "warm.csv").read_bytes() == \
        (tmp_path / "fit.csv").read_bytes()
    # Without the site the forcing has no evaporation to analyse on.
    unsited = run_command("sensitivity", folder.parent, *analysis[:-6],
                          "--workers", "1", "--quiet", "--output",
                          tmp_path / "unsited")
    assert unsited.returncode == 1


def test_a_catchment_the_evaporation_refuses_fails_in_the_library_words(
        folder, tmp_path, tamru_fit_binary):
    fit = subprocess.run([str(tamru_fit_binary), "simulate", "--forcing",
                          "w.csv", "--pet", "oudin", "--longitude", "7",
                          "--output", "q.csv"], cwd=folder,
                         capture_output=True, text=True, timeout=300)
    words = fit.stderr.strip().splitlines()[-1].split(": ", 1)[1]
    assert words.startswith("the potential evaporation needs the latitude")
    run = run_command("regional", folder.parent, "--forcing", "w.csv",
                      "--pet", "oudin", "--longitude", "7", "--budget",
                      "200", "--workers", "1", "--quiet", "--no-plot",
                      "--output", tmp_path / "regional")
    assert run.returncode == 1
    assert "warm: " + words in run.stderr
