"""Regional calibration on a real cluster: the same results as the
calibrations run one by one, each exactly once, whatever happens to a
worker or to the run itself."""

import dataclasses
import json
import re
import shutil

import numpy
import pandas
import pytest
import xarray

import tamru
from tamru.cluster import regional
from tamru.cluster.regional_calibration import (RegionalSettings,
                                                calibrate_catchment,
                                                load_catchment,
                                                regional_dataset,
                                                summary_table)
from tamru.cluster.results import (RedoneTaskWarning, ResultsFolderError,
                                   write_netcdf)
from tamru.parameters import SNOW_FILE_NAMES, read_with_snow
from tamru.scores import parameters_at_bounds

from cluster_support import (SEEDS, SETTINGS, assert_cf_conventions,
                             kill_a_busy_worker, run_command,
                             run_in_background, start_command, task_files,
                             wait_for, write_catchment)

PAIRS = 4 * SEEDS


def assert_equals_serial(dataset, serial_calibrations):
    """Every calibration of the dataset is the serial one to the bit:
    parameters, objective and every score over both periods."""
    assert dataset.sizes["catchment"] * dataset.sizes["seed"] == PAIRS
    for (name, seed), (result, validation) in serial_calibrations.items():
        found = dataset.sel(catchment=name, seed=seed)
        assert list(found["parameter_value"].values) == list(
            result.parameters), (name, seed)
        assert found["objective_value"].item() == result.value
        assert found["evaluations"].item() == result.evaluations
        for period, report in (("calibration", result.scores),
                               ("validation", validation)):
            for key, value in report.as_dict().items():
                got = found[key].sel(period=period).item()
                if value is None:
                    assert numpy.isnan(got), (name, seed, period, key)
                else:
                    assert got == value, (name, seed, period, key)


def assert_every_result_once(output):
    assert task_files(output) == sorted(
        "%s.seed-%d.json" % (name, seed)
        for name in ("alder", "birch", "cedar", "dogwood")
        for seed in range(1, SEEDS + 1))
    summary = pandas.read_csv(output / "regional.csv")
    assert len(summary) == PAIRS
    assert not summary.duplicated(["catchment", "seed"]).any()


def test_cluster_run_equals_serial_calibrations(client, catchments, tmp_path,
                                                serial_calibrations):
    output = tmp_path / "results"
    run = regional(catchments, output=output, client=client, progress=False,
                   **SETTINGS)
    assert run.failures == []
    assert (run.computed, run.reused) == (PAIRS, 0)
    assert_equals_serial(run.dataset, serial_calibrations)
    assert_every_result_once(output)
    with xarray.open_dataset(output / "regional.nc") as written:
        assert_equals_serial(written, serial_calibrations)
        # Scores of the catchment's own var.txt: alder has one.
        prior = written["prior_kge"].sel(period="validation")
        forcing = tamru.read_forcing(catchments / "alder" / "data.txt")
        own = tamru.simulate(
            tamru.Parameters.read(catchments / "alder" / "var.txt"),
            forcing.precipitation, forcing.evaporation)
        validation = serial_calibrations["alder", 1][1].period
        assert prior.sel(catchment="alder").item() == tamru.scores(
            forcing.observed, own, period=validation).kge
        assert numpy.isnan(prior.sel(catchment="birch").item())
        assert written["area"].sel(catchment="birch").item() == 12.5


def test_netcdf_follows_cf_conventions(client, catchments, tmp_path):
    output = tmp_path / "results"
    regional(catchments, output=output, client=client, progress=False,
             method="dds", budget=50)
    with xarray.open_dataset(output / "regional.nc") as written:
        assert_cf_conventions(written, ["catchment", "seed", "parameter",
                                        "period"])
        assert written["pbias"].attrs["units"] == "%"
        assert written["rmse"].attrs["units"] == "m3 s-1"


def test_worker_killed_mid_run(client, catchments, tmp_path,
                               serial_calibrations):
    output = tmp_path / "results"
    run = run_in_background(regional, folder=catchments, output=output,
                            client=client, progress=False, **SETTINGS)
    try:
        wait_for(lambda: task_files(output), "the first result")
        kill_a_busy_worker(client)
        killed_after = len(task_files(output))
    finally:
        run.join(timeout=120)
    assert not run.is_alive()
    assert killed_after < PAIRS
    assert run.result.failures == []
    assert_equals_serial(run.result.dataset, serial_calibrations)
    assert_every_result_once(output)


def test_interrupted_run_resumes_where_it_stopped(
        scheduler_address, catchments, tmp_path, serial_calibrations):
    output = tmp_path / "results"
    arguments = ["regional", catchments, "--output", output, "--scheduler",
                 scheduler_address, "--method", SETTINGS["method"],
                 "--budget", SETTINGS["budget"], "--seeds", SEEDS,
                 "--no-plot"]
    first = start_command(*arguments)
    try:
        wait_for(lambda: task_files(output), "the first result")
    finally:
        first.kill()
        first.communicate()
    done_before = len(task_files(output))
    assert done_before < PAIRS, "the run ended before it was interrupted"

    second = run_command(*arguments)
    assert second.returncode == 0, second.stderr
    computed, reused = map(int, re.match(
        r"(\d+) calibrations run, (\d+) found done", second.stdout).groups())
    assert reused == done_before and computed == PAIRS - done_before
    assert_every_result_once(output)
    with xarray.open_dataset(output / "regional.nc") as written:
        assert_equals_serial(written, serial_calibrations)


def test_broken_catchments_are_named_and_skipped(
        scheduler_address, catchments, tmp_path, make_forcing):
    folder = shutil.copytree(catchments, tmp_path / "catchments")
    write_catchment(folder / "short-data", make_forcing, seed=1)
    data = folder / "short-data" / "data.txt"
    data.write_text(data.read_text()[:200])
    for name, file, text in (
            ("bad-bounds", "bounds.txt", "upperTensionCapacity 40 10\n"),
            ("bad-catchment", "catchment.txt", "area x\n"),
            ("bad-parameters", "var.txt", "0.1 0.2\n")):
        shutil.copytree(folder / "dogwood", folder / name)
        (folder / name / file).write_text(text)
    output = tmp_path / "results"

    finished = run_command("regional", folder, "--output", output,
                           "--scheduler", scheduler_address, "--method",
                           "dds", "--budget", 50, "--quiet")

    assert finished.returncode == 1
    failed = finished.stderr.splitlines()
    assert failed[0].endswith("4 failed:")
    assert failed[1:4] == [
        "  bad-bounds: %s: line 1: the lower bound of upperTensionCapacity "
        "is above its upper bound" % (folder / "bad-bounds" / "bounds.txt"),
        "  bad-catchment: %s: line 1: \"x\" is not a finite number"
        % (folder / "bad-catchment" / "catchment.txt"),
        "  bad-parameters: %s: parameter 3 of 14 could not be read: end of "
        "file; parameters 3 to 14 are 0"
        % (folder / "bad-parameters" / "var.txt")]
    assert failed[4].startswith("  short-data: %s: value " % data)
    assert len(failed) == 5
    summary = pandas.read_csv(output / "regional.csv")
    assert sorted(summary.dropna(subset=["error"])["catchment"]) == [
        "bad-bounds", "bad-catchment", "bad-parameters", "short-data"]
    assert len(summary.dropna(subset=["objective_value"])) == 4


def test_rerun_with_other_options_is_refused(client, catchments, tmp_path):
    output = tmp_path / "results"
    regional(catchments, output=output, client=client, progress=False,
             method="dds", budget=50)
    with pytest.raises(ResultsFolderError, match="budget 50, now 60"):
        regional(catchments, output=output, client=client, progress=False,
                 method="dds", budget=60)
    assert json.loads((output / "run.json").read_text())["budget"] == 50


def test_an_overlapping_validation_period_is_said(client, catchments,
                                                   tmp_path):
    note = ("note: the validation period shares steps 150 to 200 with the "
            "calibration period: its scores are no independent test")
    with pytest.warns(UserWarning) as said:
        regional(catchments, output=tmp_path / "results", client=client,
                 progress=False, method="dds", budget=50,
                 period="1:200", validation="150:250")
    assert sorted(str(w.message) for w in said if "note:" in str(w.message)) \
        == ["%s: %s" % (name, note)
            for name in ("alder", "birch", "cedar", "dogwood")]


HOURS = pandas.date_range("2021-06-01", periods=600, freq="h")


@pytest.mark.parametrize("series, settings, expected", [
    # After the warm-up (half of a short series), halves.
    (600, {}, {"calibration": (301, 450), "validation": (451, 600)}),
    (601, {}, {"calibration": (301, 450), "validation": (451, 601)}),
    (20000, {}, {"calibration": (8761, 14380),
                 "validation": (14381, 20000)}),
    (600, {"warmup": 100}, {"calibration": (101, 350),
                            "validation": (351, 600)}),
    (HOURS, {"warmup": "P5D"}, {"calibration": (121, 360),
                                "validation": (361, 600)}),
    # A calibration period given: validation is what follows it.
    (600, {"period": (51, 400)}, {"calibration": (51, 400),
                                       "validation": (401, 600)}),
    (600, {"period": "51:400"}, {"calibration": (51, 400),
                                      "validation": (401, 600)}),
    (600, {"period": (301, 600), "validation": (101, 300)},
     {"calibration": (301, 600), "validation": (101, 300)}),
    # Dates on a dated series: 5 June 00:00 is step 97, 15 June 23:00 is
    # step 360.
    (HOURS, {"period": "2021-06-05/2021-06-15"},
     {"calibration": (97, 360), "validation": (361, 600)}),
    (HOURS, {"period": slice("2021-06-05", "2021-06-15"),
             "validation": ("2021-06-20", "2021-06-25")},
     {"calibration": (97, 360), "validation": (457, 600)}),
    # A date alone is its day, a step alone that step, as in every door.
    (HOURS, {"period": "2021-06-05", "validation": 600},
     {"calibration": (97, 120), "validation": (600, 600)}),
])
def test_default_and_chosen_periods(series, settings, expected):
    assert RegionalSettings(**settings).periods(series) == expected


@pytest.mark.parametrize("settings, message", [
    ({"period": (301, 600)},
     "no step is left after the calibration period to validate: give the "
     "validation period"),
    # A validation period needs both ends, in every door.
    ({"validation": (501, None)},
     'the validation period needs both ends, not "501:"'),
    ({"validation": (501, 700)},
     "the last step 700 is outside the series of 600 steps"),
    ({"period": "2021-06-05/2021-06-15"}, "forcing has none"),
])
def test_periods_that_do_not_fit(settings, message):
    with pytest.raises(ValueError, match=message):
        RegionalSettings(**settings).periods(600)


def test_run_json_counts_steps_from_one(client, catchments, tmp_path):
    output = tmp_path / "results"
    regional(catchments, output=output, client=client, progress=False,
             method="dds", budget=20, period=(101, 400), seeds=1)
    manifest = json.loads((output / "run.json").read_text())
    assert manifest["period"] == "101:400"
    assert manifest["method"] == "dds"
    assert sorted(manifest["inputs"]) == ["alder", "birch", "cedar",
                                          "dogwood"]
    record = json.loads((output / "tasks" / "alder.seed-1.json")
                        .read_text())
    assert record["periods"] == {"calibration": [101, 400],
                                 "validation": [401, 600]}
    with xarray.open_dataset(output / "regional.nc") as written:
        assert written["first_step"].sel(period="calibration",
                                         catchment="alder").item() == 101
        assert written["last_step"].sel(period="validation",
                                        catchment="alder").item() == 600


def test_rerun_redoes_changed_and_damaged_tasks(client, catchments,
                                                tmp_path, make_forcing):
    """A catchment whose forcing changed is calibrated again, never
    reused; a damaged task file is named and computed again; the rest is
    reused as it was."""
    folder = shutil.copytree(catchments, tmp_path / "catchments")
    output = tmp_path / "results"
    settings = dict(output=output, client=client, progress=False,
                    method="dds", budget=30, seeds=1)
    first = regional(folder, **settings)
    tasks = output / "tasks"
    kept = (tasks / "dogwood.seed-1.json").stat().st_ino
    (folder / "alder" / "data.txt").unlink()
    write_catchment(tmp_path / "new-alder", make_forcing, seed=99)
    (tmp_path / "new-alder" / "data.txt").rename(folder / "alder" /
                                                 "data.txt")
    (tasks / "birch.seed-1.json").write_text('{"catchment": "bir')
    (tasks / "cedar.seed-1.json").write_bytes(b"")

    with pytest.warns(UserWarning) as caught:
        again = regional(folder, **settings)

    messages = sorted(str(warning.message) for warning in caught
                      if warning.category is RedoneTaskWarning)
    assert len(messages) == 3
    assert messages[0] == ("%s was made by other options, inputs or "
                           "program version: its task is computed again"
                           % (tasks / "alder.seed-1.json"))
    assert messages[1].startswith(str(tasks / "birch.seed-1.json")
                                  + " cannot be read")
    assert messages[2].startswith(str(tasks / "cedar.seed-1.json")
                                  + " cannot be read")
    assert (again.computed, again.reused, again.recomputed) == (3, 1, 3)
    assert (tasks / "dogwood.seed-1.json").stat().st_ino == kept
    forcing = tamru.read_forcing(folder / "alder" / "data.txt")
    alder = again.dataset.sel(catchment="alder", seed=1)
    assert alder["steps"].item() == len(forcing.observed)
    assert alder["objective_value"].item() != first.dataset.sel(
        catchment="alder", seed=1)["objective_value"].item()
    for name in ("birch", "cedar", "dogwood"):
        assert list(again.dataset["parameter_value"].sel(
            catchment=name, seed=1).values) == list(
            first.dataset["parameter_value"].sel(catchment=name,
                                                 seed=1).values)


@pytest.mark.parametrize("make, why", [
    (lambda path: path.write_text("{"), "Expecting property name"),
    (lambda path: path.write_text("[1, 2]"), "not the options of a run"),
    (lambda path: path.symlink_to("/dev/zero"), "not a regular file"),
], ids=["truncated", "a list", "a link to /dev/zero"])
def test_a_damaged_run_json_is_named(make, why, catchments, tmp_path):
    output = tmp_path / "results"
    output.mkdir()
    make(output / "run.json")
    with pytest.raises(ResultsFolderError,
                       match=r"run.json cannot be read \(%s" % why):
        regional(catchments, output=output, progress=False)


def test_dated_forcing_gives_the_periods_times(catchments, tmp_path):
    """A catchment whose forcing has dates: regional.nc holds each period's
    first and last time, which xarray reads as datetimes."""
    settings = RegionalSettings(method="dds", budget=20,
                                period=(101, 400))
    data = dataclasses.replace(
        load_catchment(catchments / "alder", settings),
        start="2021-06-01T00:00:00")
    record = calibrate_catchment(data, 1, settings)
    assert record["start"] == "2021-06-01T00:00:00"
    write_netcdf(regional_dataset([record], range(1, 2), settings, []),
                 tmp_path / "regional.nc")
    with xarray.open_dataset(tmp_path / "regional.nc") as written:
        first = written["first_time"].sel(catchment="alder")
        last = written["last_time"].sel(catchment="alder")
        assert first.sel(period="calibration").values == numpy.datetime64(
            "2021-06-05T04:00")  # step 101
        assert last.sel(period="validation").values == numpy.datetime64(
            "2021-06-25T23:00")  # step 600


def dated_copy(source, target, start):
    """The catchment folder source with its data.txt as a dated CSV."""
    shutil.copytree(source, target)
    forcing = tamru.read_forcing(source / "data.txt", start=start)
    table = pandas.DataFrame({"P": forcing.precipitation,
                              "E": forcing.evaporation,
                              "Q": forcing.observed}, index=forcing.index)
    (target / "data.txt").unlink()
    table.to_csv(target / "data.csv", date_format="%Y-%m-%dT%H:%M")


def test_dated_catchments_calibrate_over_dates_as_over_steps(
        client, catchments, tmp_path):
    """Catchments whose forcing is a dated CSV (one starting a day later),
    calibrated over dates: the same calibrations, bit for bit, as over the
    equal steps of their data.txt, and regional.nc's period times are CF
    times (hours since the earliest start) that xarray decodes."""
    dated = tmp_path / "dated"
    dated_copy(catchments / "alder", dated / "alder", "2021-06-01")
    dated_copy(catchments / "birch", dated / "birch", "2021-06-02")
    plain = tmp_path / "plain"
    for name in ("alder", "birch"):
        shutil.copytree(catchments / name, plain / name)
    settings = dict(client=client, progress=False, method="dds", budget=30)
    by_dates = regional(dated, output=tmp_path / "by-dates",
                        forcing="data.csv",
                        period="2021-06-05/2021-06-15",
                        validation=slice("2021-06-16", "2021-06-25"),
                        **settings).dataset
    for name, calibration, validation in (("alder", (97, 360), (361, 600)),
                                          ("birch", (73, 336), (337, 576))):
        by_steps = regional(plain, output=tmp_path / name, **settings,
                            period=calibration,
                            validation=validation).dataset
        for key in ("parameter_value", "kge", "first_step", "last_step"):
            assert by_dates[key].sel(catchment=name).values.tobytes() == \
                by_steps[key].sel(catchment=name).values.tobytes(), key
    with xarray.open_dataset(tmp_path / "by-dates" / "regional.nc") as nc:
        first = nc["first_time"]
        assert first.dtype.kind == "M"
        assert first.sel(period="validation", catchment="birch").values == \
            numpy.datetime64("2021-06-16T00:00")
        assert nc["last_time"].sel(period="calibration",
                                   catchment="alder").values == \
            numpy.datetime64("2021-06-15T23:00")
    with xarray.open_dataset(tmp_path / "by-dates" / "regional.nc",
                             decode_times=False) as raw:
        unit, since = raw["first_time"].attrs["units"].split(" since ")
        assert (unit, pandas.Timestamp(since)) == (
            "hours", pandas.Timestamp("2021-06-01"))
        assert raw["first_time"].sel(catchment="birch").values.tolist() == [
            24 + 72, 24 + 336]


def test_parameters_left_at_a_bound_are_flagged(catchments, tmp_path):
    """regional.csv carries the best parameters and names those within 1 %
    of a bound; regional.nc flags them, as tamru-fit's report does."""
    settings = RegionalSettings(method="dds", budget=20,
                                period=(100, 400))
    data = load_catchment(catchments / "alder", settings)
    record = calibrate_catchment(data, 1, settings)
    expected = parameters_at_bounds(data.bounds, record["parameters"])
    assert record["at_bounds"] == [row["index"] for row in expected]
    row = summary_table([record], []).iloc[0]
    assert [row[name] for name in tamru.FILE_NAMES] == record[
        "parameters"]
    assert row["at_bounds"] == " ".join(
        tamru.FILE_NAMES[row["index"]] for row in expected)
    write_netcdf(regional_dataset([record], range(1, 2), settings, []),
                 tmp_path / "regional.nc")
    with xarray.open_dataset(tmp_path / "regional.nc") as written:
        flags = written["at_bound"].sel(catchment="alder", seed=1).values
    assert [k for k, flag in enumerate(flags) if flag] == record["at_bounds"]


def test_a_run_with_snow_calibrates_the_snow_routine_too(client, examples,
                                                         tmp_path):
    """--snow: each catchment's air temperature goes to its calibration,
    which searches the snow parameters too and gives the bits of
    tamru.calibrate with snow; its var.txt with snow is scored as such."""
    with open(examples / "snowy.csv") as whole:
        lines = whole.read().splitlines()
    folder = tmp_path / "catchments" / "snowy"
    folder.mkdir(parents=True)
    (folder / "data.csv").write_text("\n".join(lines[:1] + lines[7000:8000])
                                     + "\n")
    shutil.copy(examples / "snowy-var.txt", folder / "var.txt")
    options = dict(method="dds", budget=200, period="401:700",
                   validation="701:1000")
    run = regional(tmp_path / "catchments", output=tmp_path / "results",
                   client=client, progress=False, forcing="data.csv",
                   snow=True, **options)
    assert run.failures == []
    forcing = tamru.read_forcing(folder / "data.csv")
    serial = tamru.calibrate(forcing, snow=True, seed=1, progress=False,
                             **options)
    found = run.dataset.sel(catchment="snowy", seed=1)
    names = list(tamru.FILE_NAMES) + list(SNOW_FILE_NAMES)
    assert list(found["parameter"].values) == names
    assert list(found["parameter_value"].values) == list(
        serial.parameters) + list(serial.snow)
    assert found["objective_value"].item() == serial.value
    assert list(run.summary.loc[0, names]) == list(found["parameter_value"]
                                                   .values)
    # The catchment's own parameters, with snow, are scored too.
    prior = tamru.simulate(
        read_with_snow(folder / "var.txt"),
        forcing, snow=True)
    assert found["prior_nse"].sel(period="validation").item() == tamru.scores(
        forcing.observed, prior, period=(701, 1000)).nse
