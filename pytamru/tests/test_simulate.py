import subprocess
import sys
import threading
import warnings

import numpy
import pandas
import pytest

import tamru
from tamru import _tamru
from support import random_case, run_tamru, write_forcing


def result_text(discharge):
    """result.txt as tamru spells the discharge."""
    return "".join(_tamru.format_number(q) + "\n" for q in discharge).encode()


def test_example_matches_tamru_byte_for_byte(example_folder, tamru_binary,
                                             example_forcing,
                                             example_parameters):
    q = tamru.simulate(example_parameters, example_forcing.precipitation,
                       example_forcing.evaporation)
    assert result_text(q) == run_tamru(tamru_binary, example_folder)


@pytest.mark.parametrize("seed, steps", [(1, 1), (2, 40), (3, 700), (4, 2000)])
def test_generated_cases_match_tamru_byte_for_byte(tmp_path, tamru_binary,
                                                   seed, steps):
    par, p, e, observed = random_case(seed, steps)
    write_forcing(tmp_path / "data.txt", p, e, observed)
    par.write(tmp_path / "var.txt")
    assert result_text(tamru.simulate(par, p, e)) == run_tamru(tamru_binary,
                                                               tmp_path)


def test_any_array_like_gives_float64_discharge(example_parameters):
    from_lists = tamru.simulate(list(example_parameters), [0, 12, 3, 0],
                                (0.1, 0.1, 0.1, 0.1))
    from_float32 = tamru.simulate(
        example_parameters, numpy.array([0, 12, 3, 0], numpy.float32),
        numpy.full(8, 0.1)[::2])
    assert from_lists.dtype == numpy.float64 and from_lists.shape == (4,)
    assert from_lists.tobytes() == from_float32.tobytes()


def test_components_add_up_to_the_discharge(example_parameters,
                                            example_forcing):
    run = tamru.simulate(example_parameters, example_forcing.precipitation,
                         example_forcing.evaporation, components=True)
    assert isinstance(run, tamru.Simulation)
    total = (run.surface_flow + run.interflow) + run.groundwater_flow
    assert total.tobytes() == run.discharge.tobytes()
    alone = tamru.simulate(example_parameters, example_forcing.precipitation,
                           example_forcing.evaporation)
    assert alone.tobytes() == run.discharge.tobytes()
    # Each series in its place: storms show most in the surface flow and
    # least in the groundwater; the storages stay within their capacities
    # (20 + 60 + 40 mm of tension water, 20 mm of free water).
    assert (run.surface_flow.max() > run.interflow.max()
            > run.groundwater_flow.max() > 0)
    assert 0 < run.tension_water.min() and run.tension_water.max() <= 120
    assert 0 <= run.free_water.min() and run.free_water.max() <= 20


def test_pandas_series_keep_their_index(example_parameters):
    index = pandas.date_range("2024-06-01", periods=48, freq="h")
    p = pandas.Series(numpy.where(numpy.arange(48) % 12 == 3, 8.0, 0.0),
                      index=index)
    e = pandas.Series(0.2, index=index)
    q = tamru.simulate(example_parameters, p, e)
    assert isinstance(q, pandas.Series) and q.index.equals(index)
    assert q.name == "discharge"
    assert q.to_numpy().tobytes() == tamru.simulate(
        example_parameters, p.to_numpy(), e.to_numpy()).tobytes()
    run = tamru.simulate(example_parameters, p, e.to_numpy(), components=True)
    assert all(series.index.equals(index) for series in run)


def test_pandas_series_on_different_indexes_are_refused(example_parameters):
    p = pandas.Series([1.0, 2.0], index=[0, 1])
    e = pandas.Series([0.1, 0.1], index=[1, 2])
    with pytest.raises(ValueError, match="different indexes"):
        tamru.simulate(example_parameters, p, e)


@pytest.mark.parametrize("p, e, error, message", [
    ([1.0, 2.0, 3.0], [0.1, 0.1], ValueError,
     "differ in length: precipitation 3, evaporation 2"),
    ([[1.0, 2.0]], [[0.1, 0.1]], ValueError, "needs one dimension"),
    (["wet", "dry"], [0.1, 0.1], ValueError, "could not convert"),
])
def test_unusable_series_are_refused(example_parameters, p, e, error,
                                     message):
    with pytest.raises(error, match=message):
        tamru.simulate(example_parameters, p, e)


@pytest.mark.parametrize("p, e, message", [
    ([0.0, numpy.inf, 0.0, numpy.nan], [0.1] * 4,
     "^the precipitation of step 2 is inf: it must be a finite depth, 0 or "
     "more$"),
    ([0.0, 0.0, 0.0, 0.0], [0.1, 0.1, numpy.nan, 0.1],
     "^the evaporation of step 3 is nan: it must be a finite depth, 0 or "
     "more$"),
    ([0.0, -0.5, 0.0, 0.0], [0.1] * 4,
     "^the precipitation of step 2 is -0.5: it must be a finite depth, 0 or "
     "more$"),
])
def test_forcing_without_a_value_is_refused_by_step(example_parameters, p, e,
                                                    message):
    with pytest.raises(ValueError, match=message):
        tamru.simulate(example_parameters, p, e)
    with pytest.raises(ValueError, match=message):
        tamru.simulate([example_parameters] * 2, p, e)


def test_catchment_values(tmp_path, example_parameters, example_forcing):
    built_in = tamru.Catchment.built_in()
    assert built_in.area == 51.47 and len(built_in.unit_hydrograph) == 17
    forcing = example_forcing.precipitation, example_forcing.evaporation
    default = tamru.simulate(example_parameters, *forcing)
    assert tamru.simulate(example_parameters, *forcing,
                          catchment=built_in).tobytes() == default.tobytes()

    (tmp_path / "catchment.txt").write_text(
        "area 12.5\nunitHydrograph 0 80\n  30 10 2\n")
    with pytest.warns(UserWarning, match=r"catchment.txt: the unit "
                      r"hydrograph carries 3\.51 times the volume"):
        small = tamru.Catchment.read(tmp_path / "catchment.txt")
    assert small == tamru.Catchment(12.5, [0, 80, 30, 10, 2])
    q = tamru.simulate(example_parameters, *forcing, catchment=small)
    assert q.max() < default.max()

    (tmp_path / "conserving.txt").write_text("area 3.6\nunitHydrograph 4 6\n")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tamru.Catchment.read(tmp_path / "conserving.txt")

    with pytest.raises(ValueError, match="no ordinate"):
        tamru.simulate(example_parameters, *forcing,
                       catchment=tamru.Catchment(10, []))
    (tmp_path / "bad.txt").write_text("area -3\nunitHydrograph 1\n")
    with pytest.raises(tamru.CatchmentError,
                       match="line 1: area needs one positive"):
        tamru.Catchment.read(tmp_path / "bad.txt")


def test_threads_running_at_once_give_the_same_bits(example_parameters):
    cases = [random_case(seed, 200_000)[:3] for seed in (5, 6)]
    one_after_the_other = [tamru.simulate(*case).tobytes() for case in cases]
    results = [None, None]
    start = threading.Barrier(2)

    def run(k):
        start.wait()
        results[k] = tamru.simulate(*cases[k]).tobytes()

    threads = [threading.Thread(target=run, args=(k,)) for k in (0, 1)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == one_after_the_other


def test_pandas_and_matplotlib_are_only_imported_when_needed():
    check = ("import sys, tamru; "
             "tamru.simulate([0.5] * 14, [1.0, 0.0], [0.1, 0.1]); "
             "print(sorted({'pandas', 'matplotlib', 'tqdm'} "
             "& set(sys.modules)))")
    run = subprocess.run([sys.executable, "-c", check], check=True,
                         capture_output=True, text=True)
    assert run.stdout == "[]\n"
