"""Dated forcing in Python: the same C++ readers as tamru-fit, a DataFrame
indexed by time."""

import numpy
import pandas
import pytest

import tamru

CSV = ("date,rain,pet,flow\n"
       "2021-06-01T00:00,0.1,0.2,\n"
       "2021-06-01T01:00,2.675,0.3,NA\n"
       "2021-06-01T02:00,0,0.4,-999\n"
       "2021-06-01T03:00,1e-3,0.5,1.25\n")


@pytest.fixture
def dated_csv(tmp_path):
    path = tmp_path / "data.csv"
    path.write_text(CSV)
    return path


def test_csv_reads_to_a_time_indexed_frame(dated_csv):
    forcing = tamru.read_forcing(dated_csv, columns={
        "time": "date", "P": "rain", "E": "pet", "Q": "flow"})
    assert isinstance(forcing, pandas.DataFrame)
    assert list(forcing.columns) == ["precipitation", "evaporation",
                                     "observed"]
    assert forcing.index.name == "time"
    assert forcing.start == pandas.Timestamp("2021-06-01T00:00")
    assert forcing.index[-1] == pandas.Timestamp("2021-06-01T03:00")
    assert forcing.precipitation.tolist() == [0.1, 2.675, 0.0, 0.001]
    assert numpy.isnan(forcing.observed[:2]).all()
    assert forcing.observed[2:].tolist() == [-999.0, 1.25]


def test_csv_values_equal_data_txt_values(tmp_path, dated_csv):
    (tmp_path / "data.txt").write_text(
        "4\n0.1 0.2 -1\n2.675 0.3 -1\n0 0.4 -999\n1e-3 0.5 1.25\n")
    dated = tamru.read_forcing(dated_csv, columns="time=date,P=rain,E=pet,"
                                                  "Q=flow")
    plain = tamru.read_forcing(tmp_path / "data.txt")
    for a, b in zip(dated, plain):
        assert a[2:].tobytes() == b[2:].tobytes()
    assert dated.precipitation.tobytes() == plain.precipitation.tobytes()


def test_a_gap_raises_forcing_error_naming_the_line(tmp_path):
    path = tmp_path / "gap.csv"
    path.write_text("time,P,E,Q\n2021-06-01 00:00,0,0,1\n"
                    "2021-06-01 02:00,0,0,1\n")
    with pytest.raises(tamru.ForcingError) as raised:
        tamru.read_forcing(path, strict=False)
    assert str(raised.value) == (
        f"{path}: line 3: 2021-06-01T02:00 after 2021-06-01T00:00: 1 hour "
        "is missing; the series must be hourly without gaps (line 2)")


def test_data_txt_is_numbered_from_one_or_dated_by_start(examples):
    plain = tamru.read_forcing(examples / "data.txt")
    assert plain.index[0] == 1 and plain.index.name == "step"
    assert plain.start is None
    dated = tamru.read_forcing(examples / "data.txt",
                               start=pandas.Timestamp("2021-06-01"))
    assert dated.start == pandas.Timestamp("2021-06-01")
    assert dated.observed.tobytes() == plain.observed.tobytes()


def test_old_callers_unpack_and_rebuild():
    forcing = tamru.Forcing([1.0, 2.0, 3.0], [0.0] * 3, [1.0, numpy.nan, 2.0])
    p, e, o = forcing
    assert p.dtype == numpy.float64 and p.tolist() == [1.0, 2.0, 3.0]
    shorter = tamru.Forcing(*(series[:2] for series in forcing))
    assert len(shorter.observed) == 2


@pytest.mark.parametrize("header, cells, columns, temperature", [
    ("time,P,E", ["0,0.1", "0,0.1"], None, None),
    ("time,P,E,T", ["0,0.1,-2.5", "0,0.1,NA"], None, [-2.5, numpy.nan]),
    ("time,tair,P,E", ["-0,0,0.1", ",0,0.1"], {"T": "tair"},
     [-0.0, numpy.nan]),
])
def test_csv_temperature_is_a_column_when_present(tmp_path, header, cells,
                                                  columns, temperature):
    path = tmp_path / "data.csv"
    path.write_text(header + "\n" + "".join(
        f"2021-06-01T0{hour}:00,{row}\n" for hour, row in enumerate(cells)))
    forcing = tamru.read_forcing(path, columns=columns)
    if temperature is None:
        assert forcing.temperature is None
        assert "temperature" not in forcing.columns
    else:
        numpy.testing.assert_array_equal(forcing.temperature, temperature)
        assert forcing["temperature"].index.equals(forcing.index)
    assert forcing.evaporation.tolist() == [0.1, 0.1]


def test_netcdf_temperature_fill_values_are_nan(tmp_path):
    import netCDF4
    path = tmp_path / "forcing.nc"
    with netCDF4.Dataset(path, "w") as file:
        file.createDimension("time", 3)
        time = file.createVariable("time", "f8", ("time",))
        time.units = "hours since 2021-01-01 00:00"
        time[:] = [0, 1, 2]
        for name in ("P", "E"):
            file.createVariable(name, "f8", ("time",))[:] = [0.0, 0.0, 0.0]
        tair = file.createVariable("tair", "f4", ("time",),
                                   fill_value=-999.0)
        tair[:] = [-1.5, -999.0, 20.25]
    forcing = tamru.read_forcing(path, columns="T=tair")
    numpy.testing.assert_array_equal(forcing.temperature,
                                     [-1.5, numpy.nan, 20.25])
    assert tamru.read_forcing(path).temperature is None


@pytest.mark.parametrize("temperature, start, message", [
    ([1.0, numpy.nan], None,
     "the snow routine needs the air temperature T of every step; step 2 "
     "has none"),
    ([numpy.nan, 1.0], "2021-06-01T05:00",
     "the snow routine needs the air temperature T of every step; step 1 "
     "(2021-06-01T05:00) has none"),
    ([], None, "the snow routine needs the air temperature T of every "
     "step; the forcing has no T"),
])
def test_the_library_refuses_missing_temperatures(temperature, start,
                                                  message):
    with pytest.raises(ValueError) as raised:
        tamru._tamru.check_air_temperatures(
            numpy.asarray(temperature, dtype=float), 2, "the snow routine",
            start)
    assert str(raised.value) == message
