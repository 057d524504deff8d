"""Potential evaporation from temperature: one library series through
every door (tamru-fit --pet, read_forcing, potential_evaporation,
python3 -m tamru), and the same refusals."""

import subprocess
import sys

import numpy
import pandas
import pytest

import tamru

SITE = ("--pet", "oudin", "--latitude", "46.5", "--longitude", "7.25")


def run(command, folder):
    return subprocess.run(command, cwd=folder, capture_output=True, text=True)


def write_hours(folder, name="w.csv", zone="Z", header="time,P,T",
                hours=72):
    """Three days of rain and temperatures from 2021-03-19, below -5 °C at
    night, one temperature missing when asked."""
    rows = [header]
    for k in range(hours):
        time = pandas.Timestamp("2021-03-19") + pandas.Timedelta(hours=k)
        rain = 2.5 if k % 9 == 0 else 0
        temperature = -8 + 0.5 * (k % 24)
        rows.append(f"{time:%Y-%m-%dT%H:%M}{zone},{rain},{temperature}")
    (folder / name).write_text("\n".join(rows) + "\n")
    return folder / name


def test_tamru_fit_and_python_simulate_the_same_discharge(
        example_folder, tamru_fit_binary):
    write_hours(example_folder)
    fit = run([tamru_fit_binary, "simulate", "--forcing", "w.csv", *SITE,
               "--output", "fit.csv"], example_folder)
    assert fit.returncode == 0, fit.stderr
    from_fit = pandas.read_csv(example_folder / "fit.csv",
                               float_precision="round_trip")
    forcing = tamru.read_forcing(example_folder / "w.csv", pet="oudin",
                                 latitude=46.5, longitude=7.25)
    assert (forcing.evaporation[:6] == 0).all()  # night below -5 °C
    assert (forcing.evaporation > 0).any()
    discharge = tamru.simulate(
        tamru.Parameters.read(example_folder / "var.txt"), forcing)
    assert from_fit.iloc[:, 1].to_numpy().tobytes() == (
        discharge.to_numpy().tobytes())


@pytest.mark.parametrize("zone, utc_offset", [
    ("Z", None), ("+01:00", None), ("", "+01:00")])
def test_potential_evaporation_is_the_series_read_forcing_computes(
        tmp_path, zone, utc_offset):
    path = write_hours(tmp_path, zone=zone)
    forcing = tamru.read_forcing(path, pet="oudin", latitude=46.5,
                                 longitude=7.25, utc_offset=utc_offset)
    alone = tamru.potential_evaporation(
        forcing.index, forcing.temperature, latitude=46.5, longitude=7.25,
        utc_offset=utc_offset)
    assert alone.name == "evaporation" and alone.index.equals(forcing.index)
    assert alone.to_numpy().tobytes() == forcing.evaporation.tobytes()


# (what is spoilt: forcing file writer, options, message)
REFUSALS = {
    "no_latitude": (
        write_hours, ("--pet", "oudin", "--longitude", "7"),
        "the potential evaporation needs the latitude of the catchment "
        "(degrees north, -90 to 90)"),
    "latitude_beyond_the_pole": (
        write_hours, ("--pet", "oudin", "--latitude", "-90.5",
                      "--longitude", "7"),
        "the latitude must be degrees north, -90 to 90, not -90.5"),
    "unknown_method": (
        write_hours, ("--pet", "pan", "--latitude", "46", "--longitude",
                      "7"),
        "unknown evaporation method \"pan\": oudin"),
    "no_clock": (
        lambda folder: write_hours(folder, zone=""), SITE,
        "the forcing's times carry no offset from UTC: the potential "
        "evaporation needs their clock's offset (e.g. +01:00, or Z for "
        "UTC) to put the sun's noon on them"),
    "evaporation_given": (
        lambda folder: (folder / "w.csv").write_text(
            "time,P,E,T\n2021-06-01T00:00Z,0,0.1,1\n"), SITE,
        "the forcing has an evaporation E of its own: the potential "
        "evaporation is computed only for forcing without one (leave one "
        "of them out)"),
    "missing_temperature": (
        lambda folder: (folder / "w.csv").write_text(
            "time,P,T\n2021-06-01T00:00Z,0,1\n2021-06-01T01:00Z,0,NA\n"),
        SITE,
        "the potential evaporation needs the air temperature T of every "
        "step; step 2 (2021-06-01T01:00) has none"),
}


def keywords(options):
    names = {"--pet": "pet", "--latitude": "latitude",
             "--longitude": "longitude"}
    pairs = dict(zip(options[::2], options[1::2]))
    return {names[key]: value if key == "--pet" else float(value)
            for key, value in pairs.items()}


@pytest.mark.parametrize("case", REFUSALS.values(), ids=REFUSALS.keys())
def test_every_door_refuses_alike(example_folder, tamru_fit_binary, case):
    make, options, message = case
    make(example_folder)
    with pytest.raises(tamru.RequestError) as raised:
        tamru.read_forcing(example_folder / "w.csv", **keywords(options))
    assert str(raised.value) == message
    for command in ("simulate", "score"):
        fit = run([tamru_fit_binary, command, "--forcing", "w.csv", *options,
                   "--output", "out.csv"][:None if command == "simulate"
                                          else -2], example_folder)
        assert (fit.returncode, fit.stderr) == (2, f"tamru-fit: {message}\n")
    plot = run([sys.executable, "-m", "tamru", "plot", ".", "--forcing",
                "w.csv", *options], example_folder)
    assert (plot.returncode, plot.stderr) == (
        2, f"python3 -m tamru: {message}\n")
    assert not (example_folder / "out.csv").exists()


def test_undated_steps_are_refused(example_folder, tamru_fit_binary):
    message = ("the potential evaporation follows the sun through the day "
               "and the year: the steps need times (a dated forcing, or a "
               "start time for data.txt)")
    fit = run([tamru_fit_binary, "simulate", *SITE, "--output", "out.csv"],
              example_folder)
    assert (fit.returncode, fit.stderr) == (2, f"tamru-fit: {message}\n")
    with pytest.raises(tamru.RequestError) as raised:
        tamru.potential_evaporation(pandas.RangeIndex(1, 3), [1.0, 2.0],
                                    latitude=46.5, longitude=7.25)
    assert str(raised.value) == message
