"""Periods and warm-ups in every Python function: steps counted from 1 with
both ends included, or dates on a dated series, resolved by the library as
tamru-fit resolves them."""

import subprocess

import numpy
import pandas
import pytest

import tamru
from tamru.periods import period_text, warmup_text

START = "2021-06-01T00:00"
HOURS = pandas.date_range("2021-01-01", periods=17520, freq="h")


@pytest.fixture(scope="module")
def dated(examples):
    """The example's six weeks, dated from 1 June 2021."""
    return tamru.read_forcing(examples / "data.txt", start=START)


@pytest.fixture(scope="module")
def discharge(dated, example_parameters):
    return tamru.simulate(example_parameters, dated)


@pytest.mark.parametrize("period, text", [
    (None, ""),
    (8761, "8761"),
    (numpy.int64(12), "12"),
    ("8761:17520", "8761:17520"),
    ("12", "12"),
    ("seven", "seven"),
    ("2022-01-01T06:00", "2022-01-01T06:00"),
    ((8761, 17520), "8761:17520"),
    ((None, 100), ":100"),
    (slice(8761, None), "8761:"),
    (slice(None, 100), ":100"),
    ("2022-01-01", "2022-01-01"),
    ("2022-01-01/2022-12-31", "2022-01-01/2022-12-31"),
    (pandas.Timestamp("2022-01-01 06:00"), "2022-01-01T06:00:00"),
    (slice("2022-01-01", pandas.Timestamp("2022-12-31")),
     "2022-01-01/2022-12-31T00:00:00"),
    (("2022-01-01", None), "2022-01-01/"),
])
def test_period_text(period, text):
    assert period_text(period) == text


@pytest.mark.parametrize("period, error", [
    (slice(1, "2022-01-01"), ValueError),
    (("2022-01-01", 5), ValueError),
    (slice(1, 10, 2), ValueError),
    ((1, 5, 9), ValueError),
    (2.5, TypeError),
])
def test_period_text_refuses(period, error):
    with pytest.raises(error):
        period_text(period)


@pytest.mark.parametrize("warmup, text", [
    (None, ""), (0, "0"), (24, "24"), ("P1Y", "P1Y"),
    (pandas.Timedelta(days=2), "PT48H"),
    (numpy.timedelta64(3, "h"), "PT3H"),
])
def test_warmup_text(warmup, text):
    assert warmup_text(warmup) == text


@pytest.mark.parametrize("warmup, error", [
    (pandas.Timedelta(minutes=90), ValueError),
    (pandas.Timedelta(hours=-1), ValueError),
    (2.5, TypeError),
])
def test_warmup_text_refuses(warmup, error):
    with pytest.raises(error):
        warmup_text(warmup)


@pytest.mark.parametrize("warmup, steps", [
    (None, 8760), (0, 0), ("P1Y", 8760), ("P30D", 720), ("36", 36),
    (pandas.Timedelta(hours=36), 36),
])
def test_warmups(warmup, steps):
    assert tamru.choose_period(HOURS, warmup) == (steps + 1, 17520)


@pytest.mark.parametrize("period, chosen", [
    ("2022-01-01/2022-12-31", (8761, 17520)),
    (slice("2022-01-01", "2022-12-31"), (8761, 17520)),
    (("2022-01-01", "2022-12-31"), (8761, 17520)),
    ((8761, 17520), (8761, 17520)),
    ("2022-12-31", (17497, 17520)),
    (pandas.Timestamp("2021-01-02 05:00"), (30, 30)),
    ((pandas.Timestamp("2021-01-01"), pandas.Timestamp("2021-01-02")),
     (1, 25)),
])
def test_date_periods_equal_their_steps(period, chosen):
    assert tamru.choose_period(HOURS, period=period) == chosen


@pytest.mark.parametrize("series, period, warmup, message", [
    (HOURS, "2023-01-01/2023-01-02", None, "outside the series"),
    (100, "2021-01-01/2021-01-02", None, "forcing has none"),
    (numpy.zeros(100), "2021-01-01", None, "forcing has none"),
    (10, (0, 5), None, "first step 0 is outside the series of 10"),
    (10, (1, 11), None, "last step 11 is outside the series of 10"),
    (10, (6, 5), None, "first step 6 leaves nothing to score"),
    (10, None, 10, "a warm-up of 10 steps leaves nothing to score"),
    (10, (3, None), 2, "not both"),
    (10, None, "P1M", "needs a number of steps or an ISO 8601 duration"),
])
def test_unusable_periods_are_named(series, period, warmup, message):
    with pytest.raises(tamru.periods.PeriodError, match=message):
        tamru.choose_period(series, warmup, period)


def test_a_start_dates_a_plain_series():
    assert tamru.choose_period(48, period="2021-06-02", start=START) == \
        (25, 48)


FORMS_OF_THE_LAST_TWELVE_DAYS = [
    (721, 1008), "721:1008", slice(721, 1008), (721, None),
    "2021-07-01/2021-07-12", slice("2021-07-01", "2021-07-12"),
    ("2021-07-01", None),
    (pandas.Timestamp("2021-07-01 00:00"),
     pandas.Timestamp("2021-07-12 23:00")),
]


@pytest.mark.parametrize("period", FORMS_OF_THE_LAST_TWELVE_DAYS)
def test_every_function_takes_every_form(dated, discharge,
                                         example_parameters, period):
    by_steps = tamru.scores(dated.observed, discharge.to_numpy(),
                            period=(721, 1008))
    report = tamru.scores(dated["observed"], discharge, period=period)
    assert report.period == (721, 1008)
    assert report.period_times == (pandas.Timestamp("2021-07-01 00:00"),
                                   pandas.Timestamp("2021-07-12 23:00"))
    assert report.as_dict() == by_steps.as_dict()
    assert tamru.water_balance(example_parameters, dated, period=period) == \
        tamru.water_balance(example_parameters, *dated, period=(721, 1008))


def test_undated_series_have_no_period_times(dated, discharge):
    report = tamru.scores(dated.observed, discharge.to_numpy())
    assert report.period == (505, 1008) and report.period_times is None
    assert "T00:00" not in report.text()


def tamru_fit_report(binary, folder, *options):
    """tamru-fit score's report of the period, before its water balance."""
    printed = subprocess.run([binary, "score", "-C", folder, *options],
                             check=True, capture_output=True,
                             text=True).stdout
    return printed[:printed.index("water balance")]


@pytest.mark.parametrize("options, chosen", [
    ([], {}),
    (["--warmup", "P7D"], {"warmup": "P7D"}),
    (["--period", "721:1008"], {"period": (721, 1008)}),
    (["--period", "2021-06-20/2021-07-01"],
     {"period": slice("2021-06-20", "2021-07-01")}),
    (["--all"], {"every": True}),
    (["--all", "--period", "2021-07-12/2021-07-12"],
     {"every": True, "period": "2021-07-12"}),
])
def test_the_report_is_tamru_fits(tamru_fit_binary, example_folder, dated,
                                  discharge, options, chosen):
    """Byte for byte, but for how each door asks for every score."""
    every = chosen.pop("every", False)
    expected = tamru_fit_report(tamru_fit_binary, example_folder,
                                "--start", START, *options)
    report = tamru.scores(dated["observed"], discharge, **chosen)
    text = report.text(every=every) + "\n"
    if every:
        assert "more scores" not in text
    else:
        assert expected.endswith("  (and 16 more scores with --all)\n")
        assert text.endswith("  (and 16 more scores with every=True)\n")
        expected = expected.replace("with --all)", "with every=True)")
    assert text == expected


def test_a_date_period_calibrates_as_its_steps_and_as_tamru_fit(
        tamru_fit_binary, example_folder, dated):
    """The same search over dates, over the equal steps, and in tamru-fit
    over the same dates: the same parameters, bit for bit, and the same
    reports of both periods."""
    printed = subprocess.run(
        [tamru_fit_binary, "calibrate", "-C", example_folder, "--start",
         START, "--period", "2021-06-22/2021-07-12", "--validation",
         "2021-06-01/2021-06-21", "--budget", "300", "--seed", "3",
         "--method", "dds", "-q"],
        check=True, capture_output=True, text=True).stdout
    expected = tamru.Parameters.read(example_folder / "var-calibrated.txt")
    settings = dict(budget=300, seed=3, method="dds", progress=False)
    by_dates = tamru.calibrate(dated, period="2021-06-22/2021-07-12",
                               validation="2021-06-01/2021-06-21",
                               **settings)
    by_steps = tamru.calibrate(*dated, period=(505, 1008),
                               validation=(1, 504), **settings)
    assert by_dates.period == by_steps.period == (505, 1008)
    assert by_dates.period_times == (pandas.Timestamp("2021-06-22 00:00"),
                                     pandas.Timestamp("2021-07-12 23:00"))
    assert by_steps.period_times is None
    assert by_dates.parameters == by_steps.parameters == expected
    assert by_dates.trace.tobytes() == by_steps.trace.tobytes()
    assert by_dates.simulated.index.equals(dated.index)
    assert by_dates.simulated.to_numpy().tobytes() == \
        by_steps.simulated.tobytes()
    reports = str(by_dates)[str(by_dates).index("calibration: "):] + "\n"
    assert reports == printed[printed.index("calibration: "):].replace(
        "with --all)", "with every=True)")
    assert by_dates.validation.period == by_steps.validation.period == (1,
                                                                        504)
    scored = tamru.scores(dated.observed, by_dates.simulated, period=(1, 504))
    assert by_dates.validation.as_dict() == scored.as_dict() == \
        by_steps.validation.as_dict()


@pytest.mark.parametrize("start", [None, START])
def test_a_forcing_alone_keeps_its_index(examples, example_parameters, start):
    forcing = tamru.read_forcing(examples / "data.txt", start=start)
    simulated = tamru.simulate(example_parameters, forcing)
    assert simulated.index.equals(forcing.index)
    result = tamru.calibrate(forcing, budget=20, progress=False)
    assert result.simulated.index.equals(forcing.index)


@pytest.mark.parametrize("call", [
    lambda p, par: tamru.calibrate(p, progress=False),
    lambda p, par: tamru.simulate(par, p),
    lambda p, par: tamru.water_balance(par, p, p),
])
def test_a_lone_series_is_not_a_forcing(example_parameters, call):
    with pytest.raises(TypeError, match="or a Forcing alone"):
        call(numpy.ones(10), example_parameters)
