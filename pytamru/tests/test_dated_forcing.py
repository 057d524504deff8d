"""Dated forcing in Python: the same C++ readers as tamru-fit, a DataFrame
indexed by time, and periods given as steps, texts, Timestamps or slices."""

import numpy
import pandas
import pytest

import tamru
from tamru.forcing import period_steps, period_text, warmup_text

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


@pytest.mark.parametrize("period, text", [
    (None, ""),
    (8761, "8761:8761"),
    ("8761:17520", "8761:17520"),
    (slice(8761, None), "8761:"),
    (slice(None, 100), ":100"),
    ("2022-01-01", "2022-01-01/2022-01-01"),
    ("2022-01-01/2022-12-31", "2022-01-01/2022-12-31"),
    (pandas.Timestamp("2022-01-01 06:00"),
     "2022-01-01T06:00:00/2022-01-01T06:00:00"),
    (slice("2022-01-01", pandas.Timestamp("2022-12-31")),
     "2022-01-01/2022-12-31T00:00:00"),
])
def test_period_text(period, text):
    assert period_text(period) == text


def test_period_text_refuses_mixed_ends_and_step_sizes():
    with pytest.raises(ValueError):
        period_text(slice(1, "2022-01-01"))
    with pytest.raises(ValueError):
        period_text(slice(1, 10, 2))


@pytest.mark.parametrize("warmup, steps", [
    (None, 8760), (0, 0), ("P1Y", 8760), ("P30D", 720),
    (pandas.Timedelta(hours=36), 36),
])
def test_warmups(warmup, steps):
    index = pandas.date_range("2021-01-01", periods=17520, freq="H")
    first, last = period_steps(None, index, warmup)
    assert (first, last) == (steps + 1, 17520)


def test_date_periods_equal_their_steps():
    index = pandas.date_range("2021-01-01", periods=17520, freq="H")
    assert period_steps("2022-01-01/2022-12-31", index) == (8761, 17520)
    assert period_steps(slice("2022-01-01", "2022-12-31"), index) == \
        period_steps(slice(8761, 17520), index)
    assert period_steps(pandas.Timestamp("2021-01-02 05:00"), index) == \
        (30, 30)
    with pytest.raises(ValueError, match="outside the series"):
        period_steps("2023-01-01/2023-01-02", index)
    with pytest.raises(ValueError, match="forcing has none"):
        period_steps("2021-01-01/2021-01-02", range(100))
