import csv
import io
import subprocess

import numpy
import pytest

import tamru
from tamru import _tamru
from tamru.scores import (HEADLINE_SCORES, OBJECTIVE_TABLE, OBJECTIVES,
                          SCORE_TABLE, SCORES, objective_key,
                          parameters_at_bounds, score_attributes, score_row,
                          water_balance)


def tamru_fit_scores(binary, folder, *options):
    """{label: (value or None, reason)} from tamru-fit score --csv."""
    output = subprocess.run([binary, "score", "--csv", "-C", folder, *options],
                            check=True, capture_output=True, text=True).stdout
    return {row["score"]: (float(row["value"]) if row["value"] else None,
                           row["undefined because"])
            for row in csv.DictReader(io.StringIO(output))}


@pytest.fixture
def example_discharge(example_parameters, example_forcing):
    return tamru.simulate(example_parameters, example_forcing.precipitation,
                          example_forcing.evaporation)


@pytest.mark.parametrize("options, chosen, period", [
    ([], {}, (505, 1008)),
    (["--warmup", "0"], {"warmup": 0}, (1, 1008)),
    (["--period", "101:900"], {"period": (101, 900)}, (101, 900)),
    (["--period", "101:900"], {"period": "101:900"}, (101, 900)),
    (["--warmup", "48", "--period", ":700"],
     {"warmup": 48, "period": (None, 700)}, (49, 700)),
    (["--warmup", "PT48H", "--period", ":700"],
     {"warmup": "PT48H", "period": slice(None, 700)}, (49, 700)),
])
def test_scores_equal_tamru_fit_to_the_bit(tamru_fit_binary, example_folder,
                                           example_forcing, example_discharge,
                                           options, chosen, period):
    expected = tamru_fit_scores(tamru_fit_binary, example_folder, *options)
    report = tamru.scores(example_forcing.observed, example_discharge,
                          **chosen)
    assert report.period == period
    assert list(report.labels.values()) == list(expected)
    for key, label in report.labels.items():
        value, reason = expected[label]
        assert report[key] == value, label
        assert report.reasons.get(key, "") == reason


def test_missing_observations_are_left_out():
    observed = numpy.array([1.0, -999.0, 3.0, numpy.nan, 2.0, 4.0])
    simulated = numpy.array([1.5, 50.0, 2.5, 70.0, 2.0, 3.0])
    report = tamru.scores(observed, simulated, warmup=0)
    kept = tamru.scores(observed[[0, 2, 4, 5]], simulated[[0, 2, 4, 5]],
                        warmup=0)
    assert report.present_observations == 4 and report.period_steps == 6
    assert report.as_dict() == kept.as_dict()
    # Hand-worked: errors 0.5, -0.5, 0, -1 around a mean of 2.5.
    assert report.rmse == numpy.sqrt(1.5 / 4)
    assert report.nse == 1 - 1.5 / 5
    assert report.pbias == 100 * -1.0 / 10


def test_undefined_scores_are_none_with_a_reason():
    report = tamru.scores([2.0, 2.0, 2.0], [1.0, 2.0, 3.0], warmup=0)
    assert report.nse is None and report.kge is None
    assert report.reasons["nse"] == "the observations are constant"
    assert report.beta == 1.0 and report.rmse == numpy.sqrt(2 / 3)
    assert "beta" not in report.reasons
    assert "  NSE              undefined: the observations are constant" in str(
        report).splitlines()

    nothing = tamru.scores([-999.0, numpy.nan], [1.0, 2.0], warmup=0)
    assert set(nothing.reasons.values()) == {"no observation in the period"}


@pytest.mark.parametrize("bad", [numpy.nan, numpy.inf])
def test_a_non_finite_simulation_leaves_every_score_undefined(bad):
    report = tamru.scores([1.0, 2.0, 3.0], [1.0, bad, 3.0], warmup=0)
    assert not report.simulation_finite
    assert set(report.as_dict().values()) == {None}
    assert set(report.reasons.values()) == {
        "the simulation is not finite in the period"}
    assert "every score is undefined" in str(report)


def test_zero_flows_stay_finite_in_the_log_scores():
    report = tamru.scores([0.0, 1.0, 4.0, 0.0], [0.0, 2.0, 3.0, 0.5],
                          warmup=0)
    assert report.epsilon == 5.0 / 4 / 100
    assert numpy.isfinite(report.nse_log)
    assert numpy.isfinite(report.kge_inverse)


def test_default_warmup_is_a_year_or_half_a_short_series():
    assert tamru.choose_period(1009) == (505, 1009)
    assert tamru.choose_period(17520) == (8761, 17520)
    assert tamru.choose_period(20000) == (8761, 20000)


@pytest.mark.parametrize("chosen, error, message", [
    ({"period": (1, 11)}, ValueError,
     "the last step 11 is outside the series of 10 steps"),
    ({"period": (6, 5)}, ValueError,
     "the first step 6 leaves nothing to score before the last step 5"),
    ({"period": (11, None)}, ValueError,
     "the first step 11 is outside the series of 10 steps"),
    ({"period": (-1, 5)}, ValueError, '"-1:5"'),
    ({"warmup": 10}, ValueError,
     "a warm-up of 10 steps leaves nothing to score before the last step 10"),
    ({"warmup": 2, "period": (3, None)}, ValueError, "not both"),
    ({"warmup": 2.5}, TypeError, "must be a whole number"),
])
def test_unusable_periods_are_named(chosen, error, message):
    with pytest.raises(error, match=message):
        tamru.scores(numpy.arange(10.0), numpy.arange(10.0), **chosen)


def test_unequal_series_are_refused():
    with pytest.raises(ValueError, match="observed 3, simulated 2"):
        tamru.scores([1.0, 2.0, 3.0], [1.0, 2.0])


def test_scores_by_attribute_item_and_dict(example_forcing, example_discharge):
    report = tamru.scores(example_forcing.observed, example_discharge)
    assert report.kge_prime_inverse == report["kge_prime_inverse"]
    assert report.as_dict()["kge_prime_inverse"] == report.kge_prime_inverse
    assert len(report.as_dict()) == 26
    assert tuple(report.as_dict()) == SCORES
    with pytest.raises(AttributeError, match="no score 'kge2'"):
        report.kge2


def test_the_tables_are_the_ones_tamru_fit_prints(tamru_fit_binary,
                                                  example_folder):
    printed = tamru_fit_scores(tamru_fit_binary, example_folder)
    assert [row["label"] for row in SCORE_TABLE] == list(printed)
    assert HEADLINE_SCORES == ("nse", "kge", "r", "alpha", "beta",
                               "kge_prime", "pbias", "rmse", "nse_sqrt",
                               "nse_log")
    assert OBJECTIVES == tuple(_tamru.objective_names())
    assert OBJECTIVES == ("nse", "kge", "kge_prime", "nse_log", "rmse")
    for row in OBJECTIVE_TABLE:
        assert {k: row[k] for k in score_row(row["key"])} == score_row(
            row["key"])
    help_text = subprocess.run([tamru_fit_binary, "calibrate", "--help"],
                               check=True, capture_output=True,
                               text=True).stdout
    assert "nse, kge, kge_prime, nse_log or rmse" in help_text


@pytest.mark.parametrize("spelling, key", [
    ("kge_prime", "kge_prime"), ("kge-prime", "kge_prime"),
    ("log-nse", "nse_log"), ("nse_log", "nse_log"), ("nse-log", "nse_log"),
])
def test_objectives_read_every_spelling_and_give_one(spelling, key):
    assert objective_key(spelling) == key


def test_an_unknown_objective_names_the_choices():
    with pytest.raises(ValueError, match="nse, kge, kge_prime, nse_log or "
                                         "rmse"):
        objective_key("kge_log")


@pytest.mark.parametrize("key, attributes", [
    ("nse", {"long_name": "Nash-Sutcliffe efficiency", "units": "1"}),
    ("rmse", {"long_name": "root mean square error", "units": "m3 s-1"}),
    ("pbias", {"long_name": "percent bias", "units": "%",
               "comment": "positive: the model overestimates"}),
    ("r_log", {"long_name": "linear correlation of the log flows",
               "units": "1"}),
])
def test_score_attributes_come_from_the_table(key, attributes):
    assert score_attributes(key) == attributes


def test_parameters_at_bounds_as_the_library_finds_them():
    ranges = _tamru.default_bounds()
    values = [(lower + upper) / 2 for lower, upper in ranges]
    values[2], values[7] = 5.25, 0.299  # within 0.45 and 0.0025
    assert parameters_at_bounds(ranges, values) == [
        {"index": 2, "name": "upperTensionCapacity", "value": 5.25,
         "side": "lower", "bound": ranges[2][0]},
        {"index": 7, "name": "deepEvaporationFactor", "value": 0.299,
         "side": "upper", "bound": ranges[7][1]}]


def test_water_balance_is_the_one_tamru_fit_prints(tamru_fit_binary,
                                                   example_folder,
                                                   example_forcing,
                                                   example_parameters):
    printed = subprocess.run([tamru_fit_binary, "score", "-C",
                              example_folder], check=True,
                             capture_output=True, text=True).stdout
    balance = water_balance(
        example_parameters, example_forcing.precipitation,
        example_forcing.evaporation, example_forcing.observed)
    assert balance["steps"] == 504 and balance["missing_observations"] == 0
    lines = printed[printed.index("water balance"):].splitlines()
    assert lines[1].split() == ["precipitation",
                                "%.3f" % balance["precipitation"]]
    assert lines[2].split()[-1] == "%.3f" % balance["potential_evaporation"]
    assert lines[3].split()[2:] == [
        "%.3f" % balance["simulated_discharge"], "runoff", "ratio",
        "%.3f" % balance["simulated_runoff_ratio"]]
    assert lines[6].split()[2] == "%.3f" % balance["observed_discharge"]


def test_the_scores_page_lists_every_score_and_objective(examples):
    page = (examples.parent / "docs" / "scores.md").read_text()
    for row in SCORE_TABLE:
        base, _, suffix = row["key"].rpartition("_")
        if suffix in ("sqrt", "log", "inverse"):
            assert f"`_{suffix}`" in page, row["key"]
            assert row["label"].split()[0] in page, row["key"]
        else:
            assert f"| `{row['key']}` | {row['label']} |" in page
    for row in OBJECTIVE_TABLE:
        assert f"| `{row['key']}` |" in page
        if row["other_spelling"]:
            assert row["other_spelling"] in page


def test_a_runoff_ratio_without_precipitation_is_none():
    balance = water_balance(
        [0, 1, 8, 16, 8, 1, 0.9, 0.1, 16, 1, 0.5, 0.25, 0, 0.5],
        [0.0] * 4, [0.0] * 4, [16.0, 8.0, -999.0, 2.0], warmup=0,
        catchment=tamru.Catchment(3.6, [0.0]))
    assert balance["observed_discharge"] == 26
    assert balance["missing_observations"] == 1
    assert balance["observed_runoff_ratio"] is None
    assert balance["simulated_runoff_ratio"] is None
