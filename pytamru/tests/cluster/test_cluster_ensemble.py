"""Parameter and forcing ensembles on a real cluster: the same runs,
scores and prediction bounds as the runs made one by one, each batch
exactly once."""

import json
import os

import numpy
import pandas
import pytest
import xarray

import tamru
from tamru.calibrate import bounds_ranges
from tamru.cluster import (forcing_ensemble, glue_weights, latin_hypercube,
                           parameter_ensemble, plot_ensemble_band,
                           read_members, read_parameter_table,
                           weighted_quantiles)
from tamru.cluster.results import ResultsFolderError
from tamru.scores import HEADLINE_SCORES

from cluster_support import (assert_cf_conventions, kill_a_busy_worker,
                             run_command, run_in_background, task_files,
                             wait_for)

THRESHOLD = 0.3


@pytest.fixture(scope="module")
def forcing(catchments):
    return tamru.read_forcing(catchments / "alder" / "data.txt")


def serial_runs(sets, forcing):
    """Discharge and every score of each set, run one by one."""
    discharge = [tamru.simulate(row, forcing.precipitation,
                                forcing.evaporation) for row in sets]
    reports = [tamru.scores(forcing.observed, q).as_dict()
               for q in discharge]
    return numpy.array(discharge), reports


def test_parameter_ensemble_equals_serial_runs(client, forcing):
    sets = latin_hypercube(60, seed=3)
    run = parameter_ensemble(sets, *forcing, score="kge",
                             threshold=THRESHOLD, batch_size=16,
                             client=client, progress=False)
    discharge, reports = serial_runs(sets, forcing)
    dataset = run.dataset
    assert run.failures == []
    kept = {name for name, variable in dataset.data_vars.items()
            if variable.dims == ("sample",)}
    assert kept == set(HEADLINE_SCORES)
    for key in kept:
        expected = [numpy.nan if r[key] is None else r[key] for r in reports]
        numpy.testing.assert_array_equal(dataset[key].values, expected)
    behavioural = [k for k, r in enumerate(reports)
                   if r["kge"] is not None and r["kge"] > THRESHOLD]
    assert 0 < len(behavioural) < len(sets)
    # Sets are counted from 1 in the results.
    assert list(dataset["behavioural"].values) == [k + 1 for k in
                                                    behavioural]
    numpy.testing.assert_array_equal(dataset["discharge"].values,
                                     discharge[behavioural])
    kge = numpy.array([reports[k]["kge"] for k in behavioural])
    numpy.testing.assert_array_equal(
        dataset["weight"].values,
        (kge - THRESHOLD) / (kge - THRESHOLD).sum())
    numpy.testing.assert_array_equal(
        dataset["discharge_quantile"].values,
        weighted_quantiles(discharge[behavioural], dataset["weight"].values))
    numpy.testing.assert_array_equal(dataset["parameter_value"].values, sets)


def test_weighing_score_is_kept_beside_the_headline_ones(client, forcing):
    sets = latin_hypercube(8, seed=4)
    dataset = parameter_ensemble(sets, *forcing, score="kge_inverse",
                                 threshold=-1e9, batch_size=4,
                                 client=client, progress=False).dataset
    assert list(dataset["behavioural"].values) == list(range(1, 9))
    numpy.testing.assert_array_equal(
        dataset["weight"].values,
        glue_weights(dataset["kge_inverse"].values, -1e9))


@pytest.mark.parametrize("score", ["pbias", "rmse", "alpha_log", "kge_new"])
def test_scores_that_cannot_weigh_a_set(score, forcing):
    with pytest.raises(ValueError, match="cannot weigh a parameter set"):
        parameter_ensemble(latin_hypercube(2), *forcing, score=score)


def test_forcing_ensemble_of_a_folder(client, tmp_path, make_forcing,
                                      example_parameters):
    members = tmp_path / "members"
    members.mkdir()
    for k in range(3):
        with open(members / ("member-%d.txt" % k), "w") as out:
            make_forcing(out, 300, 70 + k, 152)
    (members / "member-3.txt").write_text("3\n1 0.1 2\n")
    with open(members / "member-4.txt", "w") as out:
        make_forcing(out, 200, 74, 152)

    found = read_members(members)
    run = forcing_ensemble(example_parameters, found.precipitation,
                           found.evaporation, found.observed,
                           members=found.names, batch_size=2, client=client,
                           progress=False)

    assert found.names == ["member-0.txt", "member-1.txt", "member-2.txt"]
    assert [failure.what for failure in found.failures] == [
        "member-3.txt", "member-4.txt"]
    assert "could not be read" in found.failures[0].message
    assert found.failures[1].message == "200 steps, the member member-0.txt " \
        "has 300"
    expected = numpy.array([
        tamru.simulate(example_parameters, p, e)
        for p, e in zip(found.precipitation, found.evaporation)])
    numpy.testing.assert_array_equal(run.dataset["discharge"].values,
                                     expected)
    # Members alike: the lowest, the middle and the highest of three.
    numpy.testing.assert_array_equal(
        run.dataset["discharge_quantile"].values, numpy.sort(expected, 0))
    assert run.dataset["kge"].sel(member="member-0.txt").item() == \
        tamru.scores(found.observed, expected[0]).kge


@pytest.mark.parametrize("values, weights, expected", [
    # Alike: the smallest value whose count reaches the share.
    ([[1], [2], [3], [4]], [1, 1, 1, 1], [[1], [2], [4]]),
    ([[1], [2], [3], [4]], [0.1, 0.1, 0.7, 0.1], [[1], [3], [4]]),
    # Each step on its own, whatever the order of the runs.
    ([[3, 10], [1, 30], [2, 20]], [0.5, 0.25, 0.25], [[1, 10], [2, 10],
                                                       [3, 30]]),
    (numpy.zeros((0, 2)), [], [[numpy.nan] * 2] * 3),
])
def test_weighted_quantiles(values, weights, expected):
    numpy.testing.assert_array_equal(
        weighted_quantiles(values, weights, (0.05, 0.5, 0.95)), expected)


def test_glue_weights_grow_from_zero_at_the_threshold():
    numpy.testing.assert_array_equal(
        glue_weights([0.5, 0.75, 1.5], 0.5), [0.0, 0.2, 0.8])


def test_latin_hypercube_within_bounds():
    bounds = {"upper_tension_capacity": (10, 40), "impervious_fraction": 0.02}
    sets = latin_hypercube(50, bounds=bounds, seed=7)
    ranges = bounds_ranges(bounds)
    for column, (lower, upper) in enumerate(ranges):
        values = sets[:, column]
        if lower == upper:
            assert (values == lower).all()
        else:
            # One set in each of the 50 equal strata of the range.
            strata = numpy.floor((values - lower) / (upper - lower) * 50)
            assert sorted(strata) == list(range(50))
    numpy.testing.assert_array_equal(
        sets, latin_hypercube(50, bounds=bounds, seed=7))
    assert not numpy.array_equal(sets, latin_hypercube(50, bounds=bounds,
                                                       seed=8))


def test_latin_hypercube_needs_a_free_parameter():
    fixed = dict(tamru.default_bounds())
    fixed = {name: lower for name, (lower, _) in fixed.items()}
    with pytest.raises(ValueError, match="every parameter is fixed"):
        latin_hypercube(10, bounds=fixed)


def test_parameter_table_by_column_name(tmp_path):
    sets = latin_hypercube(5, seed=2)
    names = list(tamru.FILE_NAMES)
    table = tmp_path / "sets.csv"
    table.write_text(",".join(["note"] + names[::-1]) + "\n" + "".join(
        ",".join(["x"] + [repr(v) for v in row[::-1]]) + "\n"
        for row in sets))
    numpy.testing.assert_array_equal(read_parameter_table(table), sets)
    table.write_text("imperviousFraction,evaporationFactor\n0.1,1\n")
    with pytest.raises(ValueError, match="no column for initialMoisture"):
        read_parameter_table(table)


# A table's rows are named by their line in the file (the header line 1);
# a row whose cells are not the header's is refused before pandas reads it.
NAMES = ",".join(tamru.FILE_NAMES)
MISSHAPEN_TABLES = {
    "decimal commas": (
        [NAMES, ",".join(["0.5"] * 14), ",".join(["0,5"] * 14)],
        "line 3: has 28 cells, the header has 14; every row needs the "
        "header's cells (numbers written with a decimal comma, 0,5 for 0.5, "
        "are the likely cause: write them with a decimal point)"),
    "a short row, no number split": (
        [NAMES, ",".join(["0.5"] * 13)],
        "line 2: has 13 cells, the header has 14; every row needs the "
        "header's cells"),
    "a long row of decimals": (
        [NAMES, ",".join(["0.5"] * 15)],
        "line 2: has 15 cells, the header has 14; every row needs the "
        "header's cells"),
    "a blank line between rows": (
        [NAMES, ",".join(["0.5"] * 14), "", ",".join(["0.5"] * 14)],
        "line 3: has 1 cell, the header has 14; every row needs the "
        "header's cells"),
    "a NaN value": (
        [NAMES, ",".join(["0.5"] * 14), ",".join(["nan"] + ["0.5"] * 13)],
        "line 3: imperviousFraction nan is outside its domain [0, 1)"),
}


@pytest.mark.parametrize("lines, problem", MISSHAPEN_TABLES.values(),
                         ids=MISSHAPEN_TABLES)
def test_a_table_row_is_named_by_its_line(tmp_path, lines, problem):
    table = tmp_path / "sets.csv"
    table.write_text("\r\n".join(lines) + "\r\n\n")
    with pytest.raises(ValueError) as raised:
        read_parameter_table(table)
    assert str(raised.value) == "%s: %s" % (table, problem)


def test_ensemble_resumes_and_survives_a_killed_worker(client, forcing,
                                                       tmp_path):
    sets = latin_hypercube(12000, seed=5)
    settings = dict(score="kge", threshold=THRESHOLD, batch_size=1500,
                    client=client, progress=False)
    output = tmp_path / "results"
    run = run_in_background(parameter_ensemble, parameter_sets=sets,
                            precipitation=forcing.precipitation,
                            evaporation=forcing.evaporation,
                            observed=forcing.observed, output=output,
                            **settings)
    try:
        wait_for(lambda: task_files(output), "the first batch")
        kill_a_busy_worker(client)
        killed_after = len(task_files(output))
    finally:
        run.join(timeout=120)
    assert killed_after < 8
    assert run.result.failures == []
    assert task_files(output) == ["runs-%09d-%09d.npz" % (k, k + 1500)
                                  for k in range(0, 12000, 1500)]
    whole = parameter_ensemble(sets, *forcing, **settings).dataset
    assert run.result.dataset.equals(whole)

    # Started again with two batches gone: those two run, the rest is
    # read back.
    kept = {name: os.stat(output / "tasks" / name).st_ino
            for name in task_files(output)[2:]}
    for name in task_files(output)[:2]:
        os.remove(output / "tasks" / name)
    again = parameter_ensemble(sets, *forcing, output=output, **settings)
    assert again.dataset.equals(whole)
    assert {name: os.stat(output / "tasks" / name).st_ino
            for name in task_files(output)[2:]} == kept
    with xarray.open_dataset(output / "ensemble.nc") as written:
        assert written.equals(whole)
    with pytest.raises(ResultsFolderError, match="threshold"):
        parameter_ensemble(sets, *forcing, output=output,
                           **{**settings, "threshold": 0.4})


def test_ensemble_command(scheduler_address, catchments, tmp_path, forcing):
    output = tmp_path / "results"
    finished = run_command("ensemble", catchments / "alder", "--samples", 40,
                           "--batch-size", 10, "--threshold", THRESHOLD,
                           "--scheduler", scheduler_address, "--output",
                           output, "--quiet")
    assert finished.returncode == 0, finished.stderr
    assert "40 parameter sets run" in finished.stdout
    with xarray.open_dataset(output / "ensemble.nc") as written:
        numpy.testing.assert_array_equal(written["parameter_value"].values,
                                         latin_hypercube(40, seed=1))
        assert written.attrs["score"] == "kge"
        assert_cf_conventions(written, ["sample", "parameter",
                                        "behavioural", "quantile", "time"])
    assert (output / "ensemble-band.png").stat().st_size > 10000


def test_forcing_ensemble_command_names_a_broken_member(
        scheduler_address, catchments, tmp_path, make_forcing):
    members = tmp_path / "members"
    members.mkdir()
    for k in range(2):
        with open(members / ("member-%d.txt" % k), "w") as out:
            make_forcing(out, 300, 80 + k, 152)
    (members / "member-2.txt").write_text("300\n1 0.1\n")
    output = tmp_path / "results"

    finished = run_command("ensemble", catchments / "alder", "--members",
                           members, "--scheduler", scheduler_address,
                           "--output", output, "--quiet", "--no-plot")

    assert finished.returncode == 1
    assert "2 members run" in finished.stdout
    failed = finished.stderr.splitlines()
    assert failed[0].endswith("1 failed:")
    assert failed[1].startswith(
        "  member-2.txt: %s: value 4 of 901 (observed discharge of step 1) "
        "could not be read" % (members / "member-2.txt"))
    parameters = tamru.Parameters.read(catchments / "alder" / "var.txt")
    with xarray.open_dataset(output / "ensemble.nc") as written:
        assert list(written["member"].values) == ["member-0.txt",
                                                  "member-1.txt"]
        numpy.testing.assert_array_equal(
            written["parameter_value"].values, parameters)


def test_a_rerun_over_other_inputs_is_refused(client, forcing, tmp_path):
    sets = latin_hypercube(8, seed=6)
    output = tmp_path / "results"
    settings = dict(score="kge", threshold=-1e9, batch_size=4, output=output,
                    client=client, progress=False)
    parameter_ensemble(sets, *forcing, **settings)
    other = forcing.observed * 3
    with pytest.raises(ResultsFolderError, match=r"other inputs \(the "
                       "forcing changed\)"):
        parameter_ensemble(sets, forcing.precipitation,
                           forcing.evaporation, other, **settings)
    with pytest.raises(ResultsFolderError, match="the parameter sets "
                       "changed"):
        parameter_ensemble(sets[::-1], *forcing, **settings)
    manifest = json.loads((output / "run.json").read_text())
    assert sorted(manifest["inputs"]) == ["catchment", "forcing",
                                          "parameter sets"]
    assert manifest["period"] == [301, 600]


def test_a_damaged_batch_is_named_and_run_again(client, forcing, tmp_path):
    sets = latin_hypercube(8, seed=6)
    output = tmp_path / "results"
    settings = dict(score="kge", threshold=-1e9, batch_size=4, output=output,
                    client=client, progress=False)
    whole = parameter_ensemble(sets, *forcing, **settings).dataset
    damaged = output / "tasks" / "runs-000000004-000000008.npz"
    damaged.write_bytes(damaged.read_bytes()[:100])
    with pytest.warns(UserWarning, match="runs-000000004-000000008.npz "
                      "cannot be read"):
        again = parameter_ensemble(sets, *forcing, **settings)
    assert again.dataset.equals(whole)


def test_dated_forcing_gives_a_cf_time_axis(client, forcing, tmp_path):
    times = pandas.date_range("2021-06-01 00:00", periods=len(
        forcing.observed), freq="h")
    dated = [pandas.Series(values, index=times) for values in forcing]
    output = tmp_path / "results"
    parameter_ensemble(latin_hypercube(4, seed=2), *dated, threshold=-1e9,
                       batch_size=2, output=output, client=client,
                       progress=False)
    with xarray.open_dataset(output / "ensemble.nc") as written:
        assert written["time"].dtype.kind == "M"
        assert written["time"].values[0] == numpy.datetime64(
            "2021-06-01T00:00")
        assert written["time"].values[-1] == numpy.datetime64(
            times[-1].to_datetime64())
        assert written["time"].encoding["units"].startswith(
            "hours since 2021-06-01")
        figure = plot_ensemble_band(written)
    assert figure.axes[0].get_xlabel() == "time"
    with xarray.open_dataset(output / "ensemble.nc",
                             decode_times=False) as raw:
        assert list(raw["time"].values[:3]) == [0, 1, 2]


@pytest.mark.parametrize("dated_options", [
    ["--start", "2021-06-01", "--period", "2021-06-05/2021-06-15"],
    ["--start", "2021-06-01T00:00", "--warmup", "P4D"],
])
def test_ensemble_command_over_dates_scores_as_over_steps(
        scheduler_address, catchments, tmp_path, dated_options):
    """python3 -m tamru ensemble on data.txt dated by --start, scored over
    dates: the scores over the equal steps, and a datetime time axis."""
    common = ["ensemble", catchments / "alder", "--samples", 12,
              "--scheduler", scheduler_address, "--quiet", "--no-plot"]
    by_dates = run_command(*common, *dated_options, "--output",
                           tmp_path / "dates")
    assert by_dates.returncode == 0, by_dates.stderr
    last = 360 if "2021-06-05/2021-06-15" in dated_options else 600
    by_steps = run_command(*common, "--period", "97:%d" % last, "--output",
                           tmp_path / "steps")
    assert by_steps.returncode == 0, by_steps.stderr
    with xarray.open_dataset(tmp_path / "dates" / "ensemble.nc") as dates, \
            xarray.open_dataset(tmp_path / "steps" / "ensemble.nc") as steps:
        assert (dates.attrs["first_scored_step"],
                dates.attrs["last_scored_step"]) == (97, last)
        assert dates["kge"].values.tobytes() == steps["kge"].values.tobytes()
        assert dates["time"].dtype.kind == "M"
        assert steps["time"].dtype.kind != "M"
        assert dates["time"].values[96] == numpy.datetime64(
            "2021-06-05T00:00")


def test_forcing_ensemble_of_dated_members(client, tmp_path, make_forcing,
                                           example_parameters):
    """Members dated by a start: the period may be dates, and ensemble.nc
    has a datetime time axis."""
    members = tmp_path / "members"
    members.mkdir()
    for k in range(2):
        with open(members / ("member-%d.txt" % k), "w") as out:
            make_forcing(out, 300, 70 + k, 152)
    found = read_members(members, start="2021-06-01")
    assert found.start == pandas.Timestamp("2021-06-01")
    run = forcing_ensemble(example_parameters, found.precipitation,
                           found.evaporation, found.observed,
                           members=found.names, start=found.start,
                           period="2021-06-10/", batch_size=1, client=client,
                           progress=False, output=tmp_path / "results")
    assert run.dataset.attrs["first_scored_step"] == 9 * 24 + 1
    with xarray.open_dataset(tmp_path / "results" / "ensemble.nc") as nc:
        assert nc["time"].values[0] == numpy.datetime64("2021-06-01T00:00")
        assert nc["kge"].sel(member="member-1.txt").item() == tamru.scores(
            found.observed, nc["discharge"].sel(member="member-1.txt").values,
            period=(217, 300)).kge


def test_counts_are_checked_before_a_cluster_starts(forcing):
    for arguments, message in (
            (dict(workers=-1),
             "the number of workers must be from 1 to 1024, not -1"),
            (dict(workers=10**6),
             "the number of workers must be from 1 to 1024, not 1000000"),
            (dict(batch_size=0),
             "the batch size must be from 1 to 1000000000, not 0"),
            (dict(threshold=-numpy.inf),
             "the threshold must be a finite score, not -inf"),
            (dict(threshold=numpy.nan),
             "the threshold must be a finite score, not nan"),
            (dict(score="kge_log"), "score 'kge_log' cannot weigh a "
             "parameter set")):
        with pytest.raises(ValueError, match=message):
            parameter_ensemble(latin_hypercube(2), *forcing, **arguments)
    with pytest.raises(ValueError, match="the number of samples must be "
                       "from 1 to 1000000000, not 0"):
        latin_hypercube(0)
    with pytest.raises(ValueError, match="evaporation of step 3 is nan"):
        evaporation = forcing.evaporation.copy()
        evaporation[2] = numpy.nan
        parameter_ensemble(latin_hypercube(2), forcing.precipitation,
                           evaporation, forcing.observed)
