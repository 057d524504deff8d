"""Saved states in Python: a run goes on from a state to the bits of the
run that never stopped, the state file is tamru-fit's to the byte, and a
state that does not fit the run is refused."""

import subprocess

import numpy
import pandas
import pytest

import tamru
from support import random_case, write_forcing

THREE_YEARS = 3 * 8760
TWO_YEARS = 2 * 8760


@pytest.fixture(scope="module")
def three_years():
    """Parameters and forcing of three years, the forcing dated."""
    par, p, e, _ = random_case(11, THREE_YEARS)
    index = pandas.date_range("2021-01-01", periods=THREE_YEARS, freq="h")
    return par, pandas.Series(p, index=index), pandas.Series(e, index=index)


def split(series):
    """The first two years and the third, on their times for a Series."""
    cut = series.iloc if isinstance(series, pandas.Series) else series
    return cut[:TWO_YEARS], cut[TWO_YEARS:]


@pytest.mark.parametrize("dated", [True, False])
@pytest.mark.parametrize("through_a_file", [True, False])
def test_three_years_are_two_saved_then_the_third(three_years, tmp_path,
                                                  dated, through_a_file):
    par, p, e = three_years
    if not dated:
        p, e = p.to_numpy(), e.to_numpy()
    whole, end = tamru.simulate(par, p, e, components=True,
                                return_state=True)
    (p1, p3), (e1, e3) = split(p), split(e)
    _, saved = tamru.simulate(par, p1, e1, return_state=True)
    if through_a_file:
        saved.write(tmp_path / "state.txt")
        saved = tamru.State.read(tmp_path / "state.txt")
    rest, after = tamru.simulate(par, p3, e3, components=True,
                                 initial_state=saved, return_state=True)
    for name in tamru.Simulation._fields:
        expected = numpy.asarray(getattr(whole, name))[TWO_YEARS:]
        assert numpy.asarray(getattr(rest, name)).tobytes() == \
            expected.tobytes(), name
    assert after == end
    assert after.to_text() == end.to_text()
    assert saved.steps == TWO_YEARS and after.steps == THREE_YEARS
    assert saved.continues_at == ("2023-01-01T00:00" if dated else None)
    if dated:
        assert list(rest.discharge.index) == list(p3.index)


def test_python_and_tamru_fit_save_and_take_the_same_state(
        tmp_path, tamru_fit_binary):
    par, p, e, observed = random_case(12, 2000)
    write_forcing(tmp_path / "first.txt", p[:1500], e[:1500], observed[:1500])
    write_forcing(tmp_path / "rest.txt", p[1500:], e[1500:], observed[1500:])
    par.write(tmp_path / "var.txt")

    def fit(*arguments):
        subprocess.run([tamru_fit_binary, "simulate", "-C", str(tmp_path),
                        *arguments], check=True, cwd=tmp_path)

    fit("--forcing", "first.txt", "--output", "first.csv", "--save-state",
        "fit.txt")
    _, state = tamru.simulate(par, p[:1500], e[:1500], return_state=True)
    state.write(tmp_path / "python.txt")
    assert (tmp_path / "python.txt").read_bytes() == \
        (tmp_path / "fit.txt").read_bytes()
    # tamru-fit goes on from Python's state, Python from tamru-fit's.
    fit("--forcing", "rest.txt", "--initial-state", "python.txt",
        "--output", "rest.csv", "--save-state", "fit-end.txt")
    rest, end = tamru.simulate(
        par, p[1500:], e[1500:],
        initial_state=tamru.State.read(tmp_path / "fit.txt"),
        return_state=True)
    from_fit = numpy.loadtxt(tmp_path / "rest.csv", delimiter=",",
                             skiprows=1, usecols=1)
    assert from_fit.tobytes() == rest.tobytes()
    assert end == tamru.State.read(tmp_path / "fit-end.txt")


SAMPLE = ("tamru-state 1\nsteps 5\ncontinues_at none\n"
          "parameters fnv1a64:00000000000000ab\n"
          "catchment fnv1a64:00000000000000cd\n"
          "upper_tension_water -0\nlower_tension_water inf\n"
          "deep_tension_water -nan\ntension_water nan\nfree_water 0.1\n"
          "lower_evaporation -inf\ndeep_evaporation 5e-324\n"
          "interflow 1\ngroundwater_flow 2\nsurface_response 0 3.5 1e-07\n"
          "end\n")


def test_a_state_reads_back_to_its_bits(tmp_path):
    state = tamru.State(SAMPLE.replace("\n", "\r\n"))
    assert state.to_text() == SAMPLE
    state.write(tmp_path / "state.txt")
    assert (tmp_path / "state.txt").read_text() == SAMPLE
    assert tamru.State.read(tmp_path / "state.txt") == state
    assert list(state.values) == [row["name"] for row in tamru.STATE_TABLE]
    values = state.values
    assert numpy.signbit(values["upper_tension_water"])
    assert numpy.signbit(values["deep_tension_water"])
    assert numpy.isnan(values["tension_water"])
    assert values["surface_response"] == (0.0, 3.5, 1e-07)
    assert (state.steps, state.continues_at) == (5, None)
    assert state.parameters_fingerprint == "fnv1a64:00000000000000ab"


@pytest.mark.parametrize("change, error, message", [
    (lambda par, catchment: (par.replace(upper_tension_capacity=21),
                             catchment),
     tamru.RequestError, "the initial state was saved with other "
                         "parameters"),
    (lambda par, catchment: (par, tamru.Catchment(51.47, [0, 460.5])),
     tamru.RequestError, "the initial state was saved with another "
                         "catchment"),
    (lambda par, catchment: ([par, par], catchment),
     ValueError, "a state is of one parameter set, not of a table of sets"),
])
def test_a_state_that_does_not_fit_is_refused(example_parameters,
                                              example_forcing, change, error,
                                              message):
    _, state = tamru.simulate(example_parameters,
                              example_forcing.precipitation[:10],
                              example_forcing.evaporation[:10],
                              return_state=True)
    par, catchment = change(example_parameters, None)
    with pytest.raises(error) as raised:
        tamru.simulate(par, example_forcing.precipitation[10:],
                       example_forcing.evaporation[10:], catchment=catchment,
                       initial_state=state)
    assert str(raised.value).startswith(message)


def test_the_state_goes_on_at_the_next_hour_of_a_dated_forcing(
        example_parameters):
    index = pandas.date_range("2021-06-01", periods=10, freq="h")
    p, e = pandas.Series(0.5, index=index), pandas.Series(0.1, index=index)
    _, state = tamru.simulate(example_parameters, p, e, return_state=True)
    assert state.continues_at == "2021-06-01T10:00"
    later = pandas.date_range("2021-06-01T11:00", periods=3, freq="h")
    with pytest.raises(tamru.RequestError) as raised:
        tamru.simulate(example_parameters, pandas.Series(0.0, index=later),
                       pandas.Series(0.1, index=later), initial_state=state)
    assert str(raised.value) == ("the initial state goes on at "
                                 "2021-06-01T10:00, but the forcing starts at "
                                 "2021-06-01T11:00")
    # Arrays have no times to compare: the state's dates go on.
    _, after = tamru.simulate(example_parameters, [0.0] * 3, [0.1] * 3,
                              initial_state=state, return_state=True)
    assert (after.steps, after.continues_at) == (13, "2021-06-01T13:00")


@pytest.mark.parametrize("make, error, message", [
    (lambda path: tamru.State("tamru-state 2\nend\n"), tamru.StateFileError,
     "the state: line 1: version 2 of the state format is unknown: this "
     "program reads version 1"),
    (lambda path: tamru.State(SAMPLE.replace("free_water 0.1\n", "")),
     tamru.StateFileError, "the state: free_water is missing"),
    (lambda path: tamru.State.read(path / "none.txt"), tamru.StateFileError,
     "none.txt: cannot open: No such file or directory"),
    (lambda path: tamru.State(b"tamru-state 1"), TypeError,
     "State takes a state file's text, not bytes"),
    (lambda path: tamru.simulate([1] * 14, [0], [0], initial_state=SAMPLE),
     TypeError, "initial_state must be a State"),
])
def test_what_is_no_state_is_refused(tmp_path, make, error, message):
    with pytest.raises(error) as raised:
        make(tmp_path)
    assert message in str(raised.value)
