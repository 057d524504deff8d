import json
import os
import signal
import subprocess
import threading

import numpy
import pandas
import pytest

import tamru

FREE = ("upper_tension_capacity", "free_water_capacity",
        "interflow_outflow_rate")


@pytest.fixture(scope="module")
def synthetic(example_parameters, example_forcing):
    """Six weeks of the example's weather whose observations are the
    model's own discharge for the example parameters."""
    p, e = example_forcing.precipitation, example_forcing.evaporation
    return p, e, tamru.simulate(example_parameters, p, e)


def three_free(par):
    """Bounds that fix every parameter at par except three."""
    bounds = dict(zip(tamru.PARAMETER_NAMES, par))
    bounds.update(upper_tension_capacity=(5, 50), free_water_capacity=(5, 60),
                  interflow_outflow_rate=(0.05, 0.7))
    return bounds


def test_recovers_three_free_parameters(synthetic, example_parameters):
    result = tamru.calibrate(*synthetic, bounds=three_free(example_parameters),
                             objective="nse", budget=3000, progress=False)
    assert not result.interrupted and result.evaluations <= 3000
    assert result.value > 0.99999 and result.scores.nse == result.value
    for name in FREE:
        assert getattr(result.parameters, name) == pytest.approx(
            getattr(example_parameters, name), rel=1e-2)
    # The trace's columns are named as in files, as tamru-fit's trace.
    assert result.trace.dtype.names == ("evaluation", "value", "best") + (
        "upperTensionCapacity", "freeWaterCapacity", "interflowOutflowRate")
    assert result.trace["best"][-1] == result.value
    assert (numpy.diff(result.trace["best"]) >= 0).all()
    assert result.simulated.tobytes() == tamru.simulate(
        result.parameters, *synthetic[:2]).tobytes()


@pytest.mark.parametrize("method", ["sceua", "dds"])
def test_same_seed_same_result_on_one_or_two_threads(synthetic, method):
    runs = [tamru.calibrate(*synthetic, method=method, seed=7,
                            threads=threads, budget=400, progress=False)
            for threads in (1, 2)]
    assert runs[0].threads == 1 and runs[1].threads == 2
    assert runs[0].parameters == runs[1].parameters
    assert runs[0].trace.tobytes() == runs[1].trace.tobytes()
    other_seed = tamru.calibrate(*synthetic, method=method, seed=8,
                                 budget=400, progress=False)
    assert other_seed.parameters != runs[0].parameters


def test_same_search_as_tamru_fit(tamru_fit_binary, example_folder,
                                  example_forcing):
    subprocess.run([tamru_fit_binary, "calibrate", "-C", example_folder,
                    "--budget", "400", "--seed", "3", "-q"], check=True,
                   capture_output=True)
    expected = tamru.Parameters.read(example_folder / "var-calibrated.txt")
    result = tamru.calibrate(*example_forcing, budget=400, seed=3,
                             progress=False)
    assert result.parameters == expected


def test_the_module_calibrates_as_tamru_fit_to_its_provenance(
        tamru_fit_binary, example_folder, example_forcing):
    """The same request through tamru-fit and the module: the same search,
    data, periods, best value and parameters at bounds, all but the start
    time in the provenance JSON."""
    subprocess.run([tamru_fit_binary, "calibrate", "-C", example_folder,
                    "--budget", "300", "--seed", "5", "--method", "dds",
                    "--validation", "1:200", "-q"],
                   check=True, capture_output=True)
    written = json.loads(
        (example_folder / "var-calibrated.json").read_text())
    from tamru import _tamru
    steps = len(example_forcing.observed)
    first, last = tamru.choose_period(steps)
    raw = _tamru.calibrate(*example_forcing, _tamru.default_bounds(),
                           first - 1, last - 1, None, "kge", "dds", seed=5,
                           threads=1, budget=300, catchment=None, start=None,
                           progress=None)
    given = json.loads(raw["provenance"])
    for provenance in (written, given):
        del provenance["start_time"]
    # The module was asked for no validation period.
    assert written.pop("validation_period") == {"first": 1, "last": 200}
    assert given.pop("validation_period") is None
    assert given == written
    assert raw["evaluations"] == written["evaluations"]


def interrupt_after(calls):
    """A progress hook that acts as Ctrl-C at its call number `calls`."""
    seen = []

    def hook(evaluations, best):
        seen.append(evaluations)
        if len(seen) == calls:
            raise KeyboardInterrupt

    return hook


def signal_soon(number):
    """Sends a signal to the process while the search runs without the
    interpreter lock, so that only the check between batches sees it."""
    timer = threading.Timer(0.2, os.kill, (os.getpid(), number))
    timer.start()
    return None


@pytest.mark.parametrize("progress", [interrupt_after(5), signal.SIGINT,
                                      signal.SIGTERM])
def test_interruption_returns_the_best_so_far(synthetic, progress):
    hook = signal_soon(progress) if isinstance(progress, signal.Signals) \
        else progress
    result = tamru.calibrate(*synthetic, method="dds", budget=10**5,
                             progress=hook)
    assert result.interrupted
    assert result.stop_reason == "interrupted"
    assert 0 < result.evaluations < 10**5
    assert len(result.trace) == result.evaluations
    assert result.value == result.trace["best"][-1]
    assert result.scores.kge == result.value
    assert signal.getsignal(signal.SIGTERM) is signal.SIG_DFL


def test_other_errors_of_the_progress_hook_propagate(synthetic):
    def hook(evaluations, best):
        raise RuntimeError("hook broke")

    with pytest.raises(RuntimeError, match="hook broke"):
        tamru.calibrate(*synthetic, budget=400, progress=hook)


def test_progress_bar(synthetic, capsys):
    tamru.calibrate(*synthetic, method="dds", budget=200, progress=True)
    bar = capsys.readouterr().err
    assert "dds kge" in bar and "200/200" in bar and "best" in bar


def test_bounds_from_a_file_and_its_errors(tmp_path, synthetic):
    (tmp_path / "bounds.txt").write_text("upperTensionCapacity 10 12\n"
                                         "freeWaterCapacity 20\n")
    result = tamru.calibrate(*synthetic, bounds=tmp_path / "bounds.txt",
                             budget=400, progress=False)
    assert 10 <= result.parameters.upper_tension_capacity <= 12
    assert result.parameters.free_water_capacity == 20
    assert result.bounds["free_water_capacity"] == (20.0, 20.0)
    assert "free_water_capacity" not in result.trace.dtype.names

    (tmp_path / "bad.txt").write_text("upper_tension_capacity 10 12\n")
    with pytest.raises(tamru.BoundsError,
                       match="bad.txt: line 1: unknown parameter"):
        tamru.calibrate(*synthetic, bounds=tmp_path / "bad.txt",
                        progress=False)


@pytest.mark.parametrize("changes, error, message", [
    ({"bounds": {"soil_depth": (1, 2)}}, ValueError, "unknown parameter"),
    ({"bounds": {"free_water_capacity": (60, 5)}}, ValueError,
     "lower bound of free_water_capacity is above"),
    ({"bounds": {"free_water_capacity": (5, 20, 60)}}, ValueError,
     r"need \(lower, upper\)"),
    ({"bounds": {"free_water_capacity": (5, numpy.inf)}}, ValueError,
     "must be finite"),
    ({"bounds": {"free_water_capacity": "20"}}, TypeError, "must be a number"),
    ({"bounds": [1, 2]}, TypeError, "bounds must be a dict"),
    ({"objective": "r2"}, ValueError,
     'unknown objective "r2": nse, kge, kge_prime, nse_log or rmse'),
    ({"method": "anneal"}, ValueError,
     'unknown method "anneal": sceua, dds, cmaes, sade or pso'),
    ({"period": (1, 100), "budget": -1}, ValueError,
     "the budget must be at least 1, not -1"),
    ({"budget": 0}, ValueError, "the budget must be at least 1, not 0"),
    ({"budget": 10**15}, ValueError,
     "the budget must be at most .* this machine has"),
    ({"budget": 2.5}, TypeError, "the budget must be a whole number"),
    ({"threads": 0}, ValueError, "threads must be at least 1, not 0"),
    ({"threads": -1}, ValueError, "threads must be at least 1, not -1"),
    ({"threads": 2**40}, ValueError, "threads must be at most .* cores"),
    ({"progress": "yes"}, TypeError, "progress must be"),
    ({"validation": (1, 10**6)}, ValueError, "is outside the series"),
])
def test_unusable_settings_are_named(synthetic, changes, error, message):
    with pytest.raises(error, match=message):
        tamru.calibrate(*synthetic, **{"progress": False, **changes})


def test_nothing_to_search_is_refused(synthetic, example_parameters):
    p, e, observed = synthetic
    with pytest.raises(ValueError, match="no observed discharge"):
        tamru.calibrate(p, e, numpy.full_like(observed, -999.0),
                        progress=False)
    with pytest.raises(ValueError, match="every parameter is fixed"):
        tamru.calibrate(*synthetic, progress=False, bounds=dict(
            zip(tamru.PARAMETER_NAMES, example_parameters)))
    with pytest.raises(ValueError,
                       match="sceua needs a budget of at least 351 here"):
        tamru.calibrate(*synthetic, method="sceua", budget=350,
                        progress=False)
    with pytest.raises(ValueError, match="the budget must be"):
        tamru.calibrate(*synthetic, budget=0, progress=False)


def test_objective_names_as_python_spells_them(synthetic):
    result = tamru.calibrate(*synthetic, objective="KGE_prime", budget=400,
                             progress=False)
    assert result.objective == "kge_prime"
    assert result.value == result.scores.kge_prime


def test_the_older_name_algorithm_is_taken_with_a_warning(synthetic):
    runs = [tamru.calibrate(*synthetic, budget=50, progress=False,
                            method="dds")]
    with pytest.warns(DeprecationWarning, match="algorithm= is now method="):
        runs.append(tamru.calibrate(*synthetic, budget=50, progress=False,
                                    algorithm="dds"))
    assert runs[0].method == runs[1].method == "dds"
    assert runs[0].parameters == runs[1].parameters


def test_a_pandas_index_is_kept(synthetic):
    times = pandas.date_range("2021-06-01", periods=len(synthetic[0]),
                              freq="h")
    series = [pandas.Series(values, index=times) for values in synthetic]
    result = tamru.calibrate(*series, budget=50, progress=False)
    assert result.simulated.index.equals(times)
    assert result.simulated.to_numpy().tobytes() == tamru.simulate(
        result.parameters, *synthetic[:2]).tobytes()


def test_the_report_counts_steps_from_one(synthetic):
    result = tamru.calibrate(*synthetic, budget=50, period=(101, 900),
                             progress=False)
    assert "evaluations on" in str(result)
    assert "over steps 101 to 900;" in str(result).splitlines()[0]
    assert "\ncalibration: steps 101 to 900 " in str(result)
    assert result.validation is None and "validation:" not in str(result)


def test_bounds_file_of_a_folder_gives_what_tamru_fit_writes(
        tmp_path, tamru_fit_binary, example_folder, example_forcing):
    """A bounds.txt that fixes a parameter: tamru-fit and tamru.calibrate
    with the same seed, budget and method write the same bytes."""
    (example_folder / "bounds.txt").write_text(
        "upperTensionCapacity 10 40\nfreeWaterCapacity 25\n")
    subprocess.run([tamru_fit_binary, "calibrate", "-C", example_folder,
                    "--bounds", example_folder / "bounds.txt", "--budget",
                    "300", "--seed", "3", "--method", "dds", "-q"],
                   check=True, capture_output=True)
    result = tamru.calibrate(*example_forcing,
                             bounds=example_folder / "bounds.txt",
                             method="dds", budget=300, seed=3,
                             progress=False)
    result.parameters.write(tmp_path / "python.txt")
    assert result.parameters.free_water_capacity == 25
    assert ((tmp_path / "python.txt").read_bytes()
            == (example_folder / "var-calibrated.txt").read_bytes())


def test_method_table_is_what_the_doors_list(tamru_fit_binary):
    """One row per method; tamru-fit's help lists the same keys."""
    from tamru import _tamru
    rows = _tamru.method_table()
    keys = [row["key"] for row in rows]
    assert keys == _tamru.method_names()
    assert [row["key"] for row in rows if row["default"]] == [
        _tamru.default_method]
    assert {row["key"]: row["minimum_budget"] for row in rows} == {
        "sceua": 351, "dds": 5, "cmaes": 11, "sade": 130, "pso": 130}
    help_text = subprocess.run([tamru_fit_binary, "calibrate", "--help"],
                               capture_output=True, text=True).stdout
    assert ", ".join(keys[:-1]) + " or " + keys[-1] in help_text
