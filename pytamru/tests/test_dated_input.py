"""Dated input that cannot mislead: each fault of a forcing file, an index
of times or a period is refused by the library's one check, and every door
(read_forcing, tamru-fit, python3 -m tamru) gives the same message."""

import os
import subprocess
import sys

import netCDF4
import numpy
import pandas
import pytest

import tamru
from tamru.calibrate import bounds_ranges
from tamru.periods import PeriodError
from tamru.cluster.sampling import latin_hypercube, read_parameter_table


def python_m_tamru(folder, *arguments):
    return subprocess.run([sys.executable, "-m", "tamru", *arguments],
                          cwd=folder, capture_output=True, text=True)


def tamru_fit(binary, folder, *arguments):
    return subprocess.run([binary, *arguments], cwd=folder,
                          capture_output=True, text=True)


def netcdf(path, P, P_dimension="time", P_type="f8", P_attributes=None):
    """Three hours of forcing from 2021-06-01; P stored raw as given."""
    with netCDF4.Dataset(path, "w") as file:
        file.createDimension("time", 3)
        file.createDimension("station", 3)
        time = file.createVariable("time", "f8", ("time",))
        time.units = "hours since 2021-06-01 00:00"
        time[:] = [0, 1, 2]
        file.createVariable("E", "f8", ("time",))[:] = [0.5, 0.5, 0.5]
        rain = file.createVariable("P", P_type, (P_dimension,))
        rain.set_auto_maskandscale(False)
        for name, value in (P_attributes or {}).items():
            rain.setncattr(name, value)
        rain[:] = numpy.array(P, dtype=P_type)


def write(folder, name, text):
    (folder / name).write_text(text)


# (file name, how to write it, the problem after "<file>: ").
BAD_FILES = {
    "decimal_commas": (
        "comma.csv",
        lambda folder: write(folder, "comma.csv", "time,P,E,Q\n"
                             "2021-06-01T00:00,0,7,0,00,0,1113\n"),
        "line 2: has 7 cells, the header has 4; every row needs the "
        "header's cells (numbers written with a decimal comma, 0,5 for 0.5, "
        "are the likely cause: write them with a decimal point)"),
    "z_after_no_offset": (
        "mixed.csv",
        lambda folder: write(folder, "mixed.csv", "time,P,E,Q\n"
                             "2021-06-01T00:00,0,0,1\n"
                             "2021-06-01T01:00Z,0,0,1\n"),
        "line 3: 2021-06-01T01:00Z has an offset, the times before it have "
        "none: a file's times carry an offset (or Z) all or none (line 2)"),
    "negative_precipitation_in_data_txt": (
        "negative.txt",
        lambda folder: write(folder, "negative.txt",
                             "3\n0 0 1\n-0.5 0 1\n0 0 1\n"),
        "the precipitation of step 2 is -0.5: it must be a finite depth, 0 "
        "or more"),
    "line_without_end": (
        "zero.csv",
        lambda folder: os.symlink("/dev/zero", folder / "zero.csv"),
        "line 1: no line end within 1048576 bytes, the longest a CSV "
        "forcing's line may be; is it a CSV file?"),
    "netcdf_u2_default_fill": (
        "fill.nc",
        lambda folder: netcdf(folder / "fill.nc", [1, 65535, 1],
                              P_type="u2"),
        "time 2 (2021-06-01T01:00): P is missing; only observed discharge "
        "may be"),
    "netcdf_p_along_another_dimension": (
        "station.nc",
        lambda folder: netcdf(folder / "station.nc", [1, 1, 1],
                              P_dimension="station"),
        "the variable \"P\" must lie along the time's one dimension \"time\" "
        "(3 hours), not along \"station\" (3)"),
    "netcdf_that_is_not": (
        "text.nc",
        lambda folder: write(folder, "text.nc", "time,P,E,Q\n"),
        "cannot read as NetCDF: NetCDF: Unknown file format"),
}


@pytest.mark.parametrize("case", BAD_FILES.values(), ids=BAD_FILES.keys())
def test_every_door_refuses_a_bad_file_alike(example_folder,
                                             tamru_fit_binary, case):
    name, make, problem = case
    make(example_folder)
    message = f"{name}: {problem}"
    with pytest.raises(tamru.ForcingError) as raised:
        tamru.read_forcing(example_folder / name)
    assert str(raised.value) == f"{example_folder / name}: {problem}"
    fit = tamru_fit(tamru_fit_binary, example_folder, "score", "--forcing",
                    name)
    assert (fit.returncode, fit.stderr.splitlines()[0]) == (
        1, f"tamru-fit: {message}")
    plot = python_m_tamru(example_folder, "plot", ".", "--forcing", name)
    assert (plot.returncode, plot.stderr) == (
        1, f"python3 -m tamru: {message}\n")
    assert not (example_folder / "hydrograph.png").exists()


def test_two_series_on_one_column_are_refused_alike(example_folder,
                                                    tamru_fit_binary):
    write(example_folder, "data.csv", "time,P,E\n2021-06-01T00:00,1,0\n")
    problem = ("the columns map P and E to one column \"E\": each series "
               "needs its own (e.g. P=rain,E=pet)")
    with pytest.raises(ValueError) as raised:
        tamru.read_forcing(example_folder / "data.csv", columns="P=E")
    assert str(raised.value) == problem
    assert not isinstance(raised.value, tamru.ForcingError)
    arguments = ("--forcing", "data.csv", "--columns", "P=E")
    fit = tamru_fit(tamru_fit_binary, example_folder, "score", *arguments)
    assert (fit.returncode, fit.stderr) == (2, f"tamru-fit: {problem}\n")
    plot = python_m_tamru(example_folder, "plot", ".", *arguments)
    assert (plot.returncode, plot.stderr) == (
        2, f"python3 -m tamru: {problem}\n")


# --- Observations by the CF rules, through the Python door ---

@pytest.mark.parametrize("Q_type, attributes, stored, observed", [
    ("i1", {"_Unsigned": "true"}, [-56, 10, -1], [200, 10, 255]),
    ("u2", {}, [3, 65535, 7], [3, numpy.nan, 7]),
    ("f4", {"valid_range": numpy.array([0, 100], "f4")}, [-1, 5, 101],
     [numpy.nan, 5, numpy.nan]),
    ("f8", {"missing_value": numpy.array([-1.0, -2.0])}, [-1, 5, -2],
     [numpy.nan, 5, numpy.nan]),
], ids=["unsigned_byte", "default_fill", "valid_range", "missing_values"])
def test_netcdf_observations_follow_cf(tmp_path, Q_type, attributes, stored,
                                       observed):
    path = tmp_path / "q.nc"
    netcdf(path, [0.5, 0.5, 0.5])
    with netCDF4.Dataset(path, "a") as file:
        flow = file.createVariable("Q", Q_type, ("time",))
        flow.set_auto_maskandscale(False)
        for name, value in attributes.items():
            flow.setncattr(name, value)
        flow[:] = numpy.array(stored, dtype=Q_type)
    numpy.testing.assert_array_equal(tamru.read_forcing(path).observed,
                                     observed)


# --- Indexes of times: the readers' check, in every function taking one ---

HOURS = pandas.date_range("2021-06-01", periods=5, freq="h", name="time")

BAD_INDEXES = {
    "duplicate": (HOURS[[0, 1, 1, 2, 3]],
                  "the index's time 3: 2021-06-01T01:00 repeats the time "
                  "before it (time 2)"),
    "missing_hour": (HOURS[[0, 1, 3, 4]].append(
        pandas.DatetimeIndex(["2021-06-01T05:00"])),
                     "the index's time 3: 2021-06-01T03:00 after "
                     "2021-06-01T01:00: 1 hour is missing; the series must "
                     "be hourly without gaps (time 2)"),
    "descending": (HOURS[::-1],
                   "the index's time 2: 2021-06-01T03:00 after "
                   "2021-06-01T04:00: the time goes back (time 1)"),
    "half_hourly": (pandas.date_range("2021-06-01", periods=5,
                                      freq="30min"),
                    "the index's time 2: 2021-06-01T00:30 after "
                    "2021-06-01T00:00: not one hour apart; the series must "
                    "be hourly (time 1)"),
    "missing_time": (HOURS[:4].append(pandas.DatetimeIndex([pandas.NaT])),
                     "the index's time 5 is missing (NaT): a series of "
                     "times needs every hour"),
    "gap_across_a_change_of_offset": (
        pandas.to_datetime(["2021-06-01T00:00+02:00",
                            "2021-06-01T01:00+02:00",
                            "2021-06-01T02:00+01:00"], utc=True),
        "the index's time 3: 2021-06-01T01:00 after 2021-05-31T23:00: 1 "
        "hour is missing; the series must be hourly without gaps (time 2)"),
}

DOORS = {
    "simulate": lambda s, par: tamru.simulate(par, s, s),
    "calibrate": lambda s, par: tamru.calibrate(s, s, s, budget=10,
                                                progress=False),
    "scores": lambda s, par: tamru.scores(s, s),
    "water_balance": lambda s, par: tamru.water_balance(par, s, s, s),
    "choose_period": lambda s, par: tamru.choose_period(s),
}


@pytest.mark.parametrize("door", DOORS.values(), ids=DOORS.keys())
@pytest.mark.parametrize("case", BAD_INDEXES.values(),
                         ids=BAD_INDEXES.keys())
def test_an_index_of_times_must_be_hourly(example_parameters, door, case):
    index, message = case
    series = pandas.Series(numpy.full(len(index), 0.5), index=index)
    with pytest.raises(ValueError) as raised:
        door(series, example_parameters)
    assert str(raised.value) == message


def test_an_hourly_index_across_a_change_of_offset_is_taken(
        example_parameters):
    index = pandas.to_datetime(["2021-10-31T01:00+02:00",
                                "2021-10-31T02:00+02:00",
                                "2021-10-31T02:00+01:00"], utc=True)
    series = pandas.Series([0.5, 0.5, 0.5], index=index)
    assert tamru.simulate(example_parameters, series, series).index.equals(
        index)


# --- Times and periods: one rule, refuse what is ambiguous ---

def hours_csv(folder, zone, hours=48):
    """folder/data.csv: hours of forcing from 2021-06-01T00:00 written with
    the zone ("", "Z" or an offset)."""
    times = pandas.date_range("2021-06-01", periods=hours, freq="h")
    rows = [f"{time:%Y-%m-%dT%H:%M}{zone},0.5,0.1,{1 + k % 5}"
            for k, time in enumerate(times)]
    write(folder, "data.csv", "time,P,E,Q\n" + "\n".join(rows) + "\n")
    return folder / "data.csv"


@pytest.mark.parametrize("zone, period, steps", [
    ("", "2021-06-01T00:00/2021-06-01T00:01", (1, 1)),
    ("", "2021-06-02/2021-06-02", (25, 48)),
    ("Z", "2021-06-02/2021-06-02T00:30", (25, 25)),
    ("Z", "2021-06-02T01:00+01:00/2021-06-02T02:00+01:00", (25, 26)),
    ("+02:00", "2021-06-02T00:00+02:00/2021-06-02T01:59+02:00", (25, 26)),
], ids=["end_between_steps", "day", "utc_without_offset", "utc_with_offset",
        "offsets"])
def test_periods_on_times_with_and_without_offsets(example_folder,
                                                   tamru_fit_binary, zone,
                                                   period, steps):
    forcing = tamru.read_forcing(hours_csv(example_folder, zone))
    assert (forcing.index.tz is None) == (zone == "")
    assert tamru.choose_period(forcing, period=period) == steps
    fit = tamru_fit(tamru_fit_binary, example_folder, "score", "--forcing",
                    "data.csv", "--period", period)
    assert fit.returncode == 0, fit.stderr
    assert fit.stdout.startswith("period: steps %d to %d " % steps)


@pytest.mark.parametrize("zone, period, message", [
    ("", "2021-06-02T00:00Z/2021-06-02T05:00",
     "the period's time 2021-06-02T00:00Z has an offset, but the forcing's "
     "times have none: write it without one, as the forcing's times are "
     "written"),
    ("+02:00", "2021-06-02/2021-06-02",
     "the period's 2021-06-02 has no offset, but the forcing's times have "
     "offsets other than UTC: write a time with its offset, e.g. "
     "2022-01-01T00:00+01:00"),
], ids=["offset_on_times_without", "none_on_times_with"])
def test_an_ambiguous_period_is_refused_alike(example_folder,
                                              tamru_fit_binary, zone, period,
                                              message):
    forcing = tamru.read_forcing(hours_csv(example_folder, zone))
    with pytest.raises(PeriodError) as raised:
        tamru.choose_period(forcing, period=period)
    assert str(raised.value) == message
    fit = tamru_fit(tamru_fit_binary, example_folder, "score", "--forcing",
                    "data.csv", "--period", period)
    assert (fit.returncode, fit.stderr) == (2, f"tamru-fit: {message}\n")
    plot = python_m_tamru(example_folder, "plot", ".", "--forcing",
                          "data.csv", "--period", period)
    assert (plot.returncode, plot.stderr) == (
        2, f"python3 -m tamru: {message}\n")


def test_a_timestamp_with_its_offset_chooses_the_same_steps(example_folder):
    forcing = tamru.read_forcing(hours_csv(example_folder, "+02:00"))
    first = pandas.Timestamp("2021-06-02T00:00+02:00")
    assert tamru.choose_period(forcing, period=(first, first)) == (25, 25)


# --- Dates pandas cannot hold ---

def test_dates_beyond_pandas_are_named(example_folder):
    write(example_folder, "old.csv", "time,P,E,Q\n"
          "1600-01-01T00:00,0,0,1\n1600-01-01T01:00,0,0,1\n")
    limits = "1677-09-22 to 2262-04-11"
    with pytest.raises(tamru.ForcingError) as raised:
        tamru.read_forcing(example_folder / "old.csv")
    assert str(raised.value) == (
        f"{example_folder / 'old.csv'}: its 2 hours from 1600-01-01T00:00 "
        f"reach beyond the dates a pandas index of times holds, {limits}")
    plot = python_m_tamru(example_folder, "plot", ".", "--forcing",
                          "old.csv")
    assert (plot.returncode, plot.stderr) == (
        1, f"python3 -m tamru: old.csv: its 2 hours from 1600-01-01T00:00 "
        f"reach beyond the dates a pandas index of times holds, {limits}\n")
    plot = python_m_tamru(example_folder, "plot", ".", "--start",
                          "2262-04-11T22:00")
    assert (plot.returncode, plot.stderr) == (
        1, f"python3 -m tamru: ./data.txt: its 1008 hours from "
        f"2262-04-11T22:00 reach beyond the dates a pandas index of times "
        f"holds, {limits}\n")
    plot = python_m_tamru(example_folder, "plot", ".", "--start",
                          "1600-01-01")
    assert (plot.returncode, plot.stderr) == (
        1, f"python3 -m tamru: ./data.txt: its 1008 hours from "
        f"1600-01-01T00:00 reach beyond the dates a pandas index of times "
        f"holds, {limits}\n")


# --- Byte-order marks, as spreadsheet programs write them ---

BOM = "\ufeff"


def test_a_byte_order_mark_is_no_part_of_the_first_name(tmp_path):
    (tmp_path / "data.csv").write_text(
        BOM + "time,P,E,Q\n2021-06-01T00:00,1,0,2\n", encoding="utf-8")
    assert tamru.read_forcing(tmp_path / "data.csv").precipitation[0] == 1
    (tmp_path / "catchment.txt").write_text(
        BOM + "area 3.6\nunitHydrograph 1\n", encoding="utf-8")
    assert tamru.Catchment.read(tmp_path / "catchment.txt").area == 3.6
    (tmp_path / "bounds.txt").write_text(
        BOM + "freeWaterCapacity 5 60\n", encoding="utf-8")
    bounds = bounds_ranges(tmp_path / "bounds.txt")
    assert tuple(bounds[tamru.PARAMETER_NAMES.index(
        "free_water_capacity")]) == (5, 60)


# --- Seeds and tables: the argument named ---

@pytest.mark.parametrize("seed, error, message", [
    (2**64, ValueError,
     "seed must be at most 18446744073709551615, not 18446744073709551616"),
    (-1, ValueError, "seed must be at least 0, not -1"),
    (None, TypeError, "seed must be a whole number, not None"),
    (1.5, TypeError, "seed must be a whole number, not 1.5"),
])
def test_a_seed_outside_64_bits_is_named(example_forcing, seed, error,
                                         message):
    with pytest.raises(error) as raised:
        tamru.calibrate(example_forcing, seed=seed, budget=10,
                        progress=False)
    assert str(raised.value) == message
    with pytest.raises(error) as raised:
        latin_hypercube(10, seed=seed)
    assert str(raised.value) == message


@pytest.mark.parametrize("option", ["--seed", "--sample-seed"])
def test_the_sampling_seed_is_named_on_the_command_line(example_folder,
                                                        option):
    run = python_m_tamru(example_folder, "ensemble", ".", "--samples", "10",
                         option, "-1")
    assert run.returncode == 2
    assert run.stderr.splitlines()[-1] == (
        f"python3 -m tamru ensemble: error: argument {option}: seed must be "
        "at least 0, not -1")


def test_a_table_cell_holding_text_is_named(tmp_path):
    names = tamru.FILE_NAMES
    rows = [",".join(names), ",".join(["1"] * len(names)),
            ",".join(["1"] * 3 + ["wet"] + ["1"] * (len(names) - 4))]
    (tmp_path / "sets.csv").write_text("\n".join(rows) + "\n")
    with pytest.raises(ValueError) as raised:
        read_parameter_table(tmp_path / "sets.csv")
    assert str(raised.value) == (
        f"{tmp_path / 'sets.csv'}: line 3: {names[3]} is 'wet', not a "
        "number")


# --- Pipes: bytes given once ---

def fifo_fed_with(folder, name, source):
    """A named pipe in folder that a thread fills with source's bytes."""
    import threading
    path = folder / name
    os.mkfifo(path)

    def feed():
        with open(path, "wb") as pipe:
            pipe.write(source.read_bytes())

    threading.Thread(target=feed, daemon=True).start()
    return path


STREAM_REFUSAL = ("a pipe or a device, not a regular file: its format could "
                  "only be told by reading what the series needs; give a "
                  "file, or a name ending in .txt or .csv")


@pytest.mark.parametrize("name, source, refused", [
    ("forcing", "data.txt", True),
    ("forcing.txt", "data.txt", False),
    ("forcing.csv", "dated.csv", False),
])
def test_a_pipe_is_read_whole_or_refused(example_folder, examples, name,
                                         source, refused):
    expected = tamru.read_forcing(examples / source)
    path = fifo_fed_with(example_folder, name, examples / source)
    if refused:
        with pytest.raises(tamru.ForcingError) as raised:
            tamru.read_forcing(path)
        assert str(raised.value) == f"{path}: {STREAM_REFUSAL}"
        # Nobody read the pipe: open it once so its feeder ends.
        with open(path, "rb") as pipe:
            pipe.read()
    else:
        read = tamru.read_forcing(path)
        pandas.testing.assert_frame_equal(read, expected)


def test_tamru_fit_refuses_a_pipe_it_cannot_tell(tamru_fit_binary,
                                                  example_folder, examples):
    path = fifo_fed_with(example_folder, "forcing", examples / "data.txt")
    run = tamru_fit(tamru_fit_binary, example_folder, "score", "--forcing",
                    str(path))
    with open(path, "rb") as pipe:
        pipe.read()
    assert (run.returncode, run.stdout, run.stderr) == (
        1, "", f"tamru-fit: {path}: {STREAM_REFUSAL}\n")
