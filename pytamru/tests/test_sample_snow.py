"""Sampling with the snow routine: tamru-fit sample --snow and
tamru.sample(snow=True) give the same draws and NetCDF file, the free snow
parameters sampled by their table names; a forcing warmer than every
threshold samples as a run without snow does."""

import subprocess

import pandas

import tamru
from tamru.calibrate import default_bounds
from tamru.parameters import SNOW_FILE_NAMES, SNOW_PARAMETER_NAMES

# Winter and spring of the snowy example, short enough for a small budget.
FIRST_ROW, STEPS = 7000, 600
SETTINGS = dict(seed=2, budget=600, rhat=0, period="101:600")


def cut_forcing(examples, folder):
    with open(examples / "snowy.csv") as whole:
        lines = whole.read().splitlines()
    path = folder / "forcing.csv"
    path.write_text(
        "\n".join(lines[:1] + lines[FIRST_ROW:FIRST_ROW + STEPS]) + "\n")
    return path


def test_both_doors_sample_the_snow_parameters_alike(
        examples, tmp_path, tamru_fit_binary, monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "1800000000")
    forcing = cut_forcing(examples, tmp_path)
    done = subprocess.run(
        [str(tamru_fit_binary), "sample", "--snow", "--forcing", str(forcing),
         "-q", "--seed", "2", "--budget", "600", "--rhat", "0", "--period",
         "101:600", "--draws", str(tmp_path / "fit.csv"), "--output",
         str(tmp_path / "fit.nc")], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    draws = tamru.sample(tamru.read_forcing(forcing), snow=True,
                         progress=False, draws=tmp_path / "python.csv",
                         output=tmp_path / "python.nc", **SETTINGS)
    for name in ("csv", "nc"):
        assert ((tmp_path / f"python.{name}").read_bytes()
                == (tmp_path / f"fit.{name}").read_bytes()), name
    # degreeDayAmplitude is fixed at 0 by the default bounds.
    free = [name for name in SNOW_FILE_NAMES if name != "degreeDayAmplitude"]
    assert [c for c in draws.columns if c in SNOW_FILE_NAMES] == free


def test_a_forcing_warmer_than_every_threshold_samples_as_without_snow(
        examples, tmp_path):
    forcing = tamru.read_forcing(cut_forcing(examples, tmp_path))
    rain = forcing[["precipitation", "evaporation", "observed"]]
    bounds = {name: sum(pair) / 2 for name, pair
              in default_bounds(snow=True).items()
              if name in SNOW_PARAMETER_NAMES}
    without = tamru.sample(rain, progress=False, **SETTINGS)
    warm = tamru.sample(rain, snow=True, temperature=[30.0] * STEPS,
                        bounds=bounds, progress=False, **SETTINGS)
    pandas.testing.assert_frame_equal(warm, without, check_exact=True)
