import os
import subprocess
import sys

import numpy
import pytest

import tamru
import tamru.plot
from tamru import _tamru
from tamru.__main__ import _parser, _simulation, run_plot
from support import run_tamru


def python_m_tamru(*arguments):
    return subprocess.run([sys.executable, "-m", "tamru",
                           *map(str, arguments)],
                          capture_output=True, text=True)


@pytest.mark.parametrize("command", ["score", "calibrate"])
def test_score_and_calibrate_point_to_tamru_fit(example_folder, command):
    run = python_m_tamru(command, example_folder, "--budget", 200)
    assert run.returncode == 2
    assert run.stdout == ""
    assert run.stderr == (
        f"python3 -m tamru {command}: scores and calibrations are "
        f"tamru-fit's: tamru-fit {command} -C {example_folder} [options] "
        f"(tamru-fit {command} --help lists them)\n")
    assert sorted(os.listdir(example_folder)) == ["data.txt", "var.txt"]


@pytest.mark.parametrize("with_result", [False, True])
def test_plot_writes_the_hydrograph(example_folder, tamru_binary,
                                    with_result):
    if with_result:
        run_tamru(tamru_binary, example_folder)
    run = python_m_tamru("plot", example_folder)
    assert run.returncode == 0, run.stderr
    png = example_folder / "hydrograph.png"
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert png.stat().st_size > 20_000


def write_dated_csv(folder):
    """folder/data.csv: folder/data.txt's forcing dated from 1 June 2021."""
    forcing = tamru.read_forcing(folder / "data.txt", start="2021-06-01")
    forcing.rename(columns={"precipitation": "rain", "evaporation": "pan",
                            "observed": "Q"}).to_csv(
        folder / "data.csv", date_format="%Y-%m-%dT%H:%M")


@pytest.mark.parametrize("options", [
    ["--start", "2021-06-01", "--period", "2021-06-22/2021-07-12"],
    ["--start", "2021-06-01T00:00", "--warmup", "P21D"],
    ["--forcing", "{folder}/data.csv", "--columns", "P=rain,E=pan",
     "--period", "2021-06-22/"],
])
def test_plot_takes_dated_forcing_and_periods(example_folder, options):
    write_dated_csv(example_folder)
    run = python_m_tamru("plot", example_folder, *(
        option.format(folder=example_folder) for option in options))
    assert run.returncode == 0, run.stderr
    assert (example_folder / "hydrograph.png").stat().st_size > 20_000


@pytest.mark.parametrize("options, first, last, warmup", [
    ([], 1, 1008, 504),
    (["--warmup", "100"], 1, 1008, 100),
    (["--period", "505:600"], 505, 600, 0),
    (["--start", "2021-06-01", "--period", "2021-06-22/2021-06-23"],
     505, 552, 0),
])
def test_plot_shows_a_chosen_period_alone(example_folder, monkeypatch,
                                          options, first, last, warmup):
    """Without a period the whole series, its warm-up shaded; with one, that
    period alone, its scores in the legend."""
    drawn = {}

    def record(x, observed, simulated, **keywords):
        drawn.update(x=numpy.asarray(x), observed=numpy.asarray(observed),
                     **keywords)

    monkeypatch.setattr(tamru.plot, "plot_hydrograph", record)
    run_plot(_parser().parse_args(["plot", str(example_folder), *options]))
    forcing = tamru.read_forcing(example_folder / "data.txt")
    assert len(drawn["x"]) == last - first + 1
    assert drawn["warmup"] == warmup
    assert drawn["observed"].tobytes() == \
        forcing.observed[first - 1:last].tobytes()
    if "--start" in options:
        assert drawn["x"][0] == numpy.datetime64("2021-06-22T00:00")
    else:
        assert drawn["x"][0] == first


def test_plot_draws_the_parameters_given(example_folder, tamru_binary,
                                         tamru_fit_binary, example_forcing):
    """After tamru-fit calibrate F: plot F -p F/var-calibrated.txt draws
    the calibrated parameters, even beside a result.txt of var.txt."""
    run_tamru(tamru_binary, example_folder)
    subprocess.run([tamru_fit_binary, "calibrate", "-C", example_folder,
                    "--budget", "100", "-q"], check=True,
                   capture_output=True)
    calibrated = example_folder / "var-calibrated.txt"
    options = _parser().parse_args(["plot", str(example_folder), "-p",
                                    str(calibrated)])
    drawn = _simulation(options, example_forcing, _tamru.folder_files(
        str(example_folder), parameters=str(calibrated)))
    expected = tamru.simulate(tamru.Parameters.read(calibrated),
                              example_forcing.precipitation,
                              example_forcing.evaporation)
    assert numpy.asarray(drawn).tobytes() == numpy.asarray(
        expected).tobytes()
    run = python_m_tamru("plot", example_folder, "-p", calibrated)
    assert run.returncode == 0, run.stderr


@pytest.mark.parametrize("output", ["data.txt", "var.txt", "link-to-data",
                                    "hard-link-to-var"])
def test_plot_never_writes_over_an_input(example_folder, output):
    os.symlink(example_folder / "data.txt", example_folder / "link-to-data")
    os.link(example_folder / "var.txt", example_folder / "hard-link-to-var")
    before = {name: (example_folder / name).read_bytes()
              for name in ("data.txt", "var.txt")}
    run = python_m_tamru("plot", example_folder, "--output",
                         example_folder / output)
    assert run.returncode == 2
    assert "is the same file as the" in run.stderr
    assert before == {name: (example_folder / name).read_bytes()
                      for name in before}


@pytest.mark.parametrize("arguments, status, message", [
    (["plot", "{folder}/nowhere"], 1,
     "nowhere/data.txt: cannot open: No such file or directory; no step is "
     "run"),
    (["plot", "{folder}", "-p", "{folder}/nowhere.txt"], 1,
     "nowhere.txt: cannot open"),
    (["plot", "{folder}", "--period", "seven"], 2,
     'the period needs FIRST:LAST, not "seven"'),
    (["plot", "{folder}", "--period", "0:10"], 2,
     "the first step 0 is outside the series of 1008 steps"),
    (["plot", "{folder}", "--period", "2021-06-02/2021-06-03"], 2,
     "forcing has none"),
    (["plot", "{folder}", "--warmup", "P1M"], 2,
     "the warm-up needs a number of steps or an ISO 8601 duration"),
    (["plot", "{folder}", "--warmup", "5000"], 2,
     "a warm-up of 5000 steps leaves nothing to score"),
    (["regional", "{folder}", "--objective", "r2"], 2, "invalid choice"),
    (["regional", "{folder}", "--method", "anneal"], 2, "invalid choice"),
    (["regional", "{folder}", "--workers", "-1"], 2,
     "the number of workers must be from 1 to 1024, not -1"),
    (["regional", "{folder}", "--workers", "0"], 2,
     "the number of workers must be from 1 to 1024, not 0"),
    (["regional", "{folder}", "--workers", "100000000"], 2,
     "the number of workers must be from 1 to 1024, not 100000000"),
    (["regional", "{folder}", "--seeds", "0"], 2,
     "the number of seeds must be from 1 to 10000, not 0"),
    (["regional", "{folder}", "--budget", "0"], 2,
     "the budget must be from 1 to 1000000000, not 0"),
    (["regional", "{folder}", "--budget", "100000000000000"], 2,
     "the budget must be from 1 to 1000000000, not 100000000000000"),
    (["regional", "{folder}", "--output", "{folder}/."], 2,
     "is the same file as the catchments folder"),
    (["ensemble", "{folder}", "--samples", "-5"], 2,
     "the number of samples must be from 1 to 1000000000, not -5"),
    (["ensemble", "{folder}", "--samples", "10", "--batch-size", "0"], 2,
     "the batch size must be from 1 to 1000000000, not 0"),
])
def test_problems_are_reported_with_a_status(example_folder, arguments,
                                             status, message):
    run = python_m_tamru(*(argument.format(folder=example_folder)
                           for argument in arguments))
    assert run.returncode == status
    assert message in run.stderr
    assert not (example_folder / "regional-results").exists()


# The options every calibrating door spells alike.
SHARED_OPTIONS = ("-o", "--objective", "-m", "--method", "--budget",
                  "-j", "--threads", "--warmup", "--period", "--validation",
                  "--forcing", "--start", "--columns")


def option_words(help_text):
    return {word.strip(",[]") for word in help_text.replace(",", " ").split()
            if word.startswith("-")}


def test_regional_spells_its_options_as_tamru_fit_calibrate(
        tamru_fit_binary):
    fit_help = subprocess.run([tamru_fit_binary, "calibrate", "--help"],
                              capture_output=True, text=True,
                              check=True).stdout
    regional_help = python_m_tamru("regional", "--help").stdout
    for option in SHARED_OPTIONS:
        assert option in option_words(fit_help), option
        assert option in option_words(regional_help), option
    assert "--calibration" not in regional_help


def test_regional_defaults_are_the_library_s():
    options = _parser().parse_args(["regional", "F"])
    assert (options.objective, options.method, options.budget) == (
        _tamru.default_objective, _tamru.default_method,
        _tamru.default_budget)


@pytest.mark.parametrize("arguments, field, value", [
    (["regional", "F", "-o", "nse", "-m", "dds", "--period", "1:10"],
     "period", "1:10"),
    (["regional", "F", "-o", "nse"], "objective", "nse"),
    (["regional", "F", "-m", "dds"], "method", "dds"),
    (["regional", "F", "-j", "2"], "threads", 2),
    (["ensemble", "F", "--samples", "3", "--seed", "4"], "seed", 4),
])
def test_one_option_vocabulary(arguments, field, value, capsys):
    assert getattr(_parser().parse_args(arguments), field) == value
    assert capsys.readouterr().err == ""


@pytest.mark.parametrize("arguments, field, value, spelling", [
    (["regional", "F", "--calibration", "1:10"], "period", "1:10",
     "--period"),
    (["regional", "F", "--algorithm", "dds"], "method", "dds", "--method"),
    (["ensemble", "F", "--samples", "3", "--sample-seed", "4"], "seed", 4,
     "--seed"),
])
def test_older_spellings_are_taken_with_a_warning(arguments, field, value,
                                                  spelling, capsys):
    assert getattr(_parser().parse_args(arguments), field) == value
    assert capsys.readouterr().err == "python3 -m tamru: %s is now %s\n" % (
        arguments[-2], spelling)


# An option is written whole: a shortened one would be another option's
# (regional's --seeds for --seed) or change meaning as options are added.
@pytest.mark.parametrize("arguments, shortened", [
    (["regional", "F", "--seed", "3"], "--seed"),
    (["regional", "F", "--budg", "300"], "--budg"),
    (["ensemble", "F", "--samp", "3"], "--samp"),
    (["plot", "F", "--param", "var.txt"], "--param"),
])
def test_a_shortened_option_is_refused(arguments, shortened, capsys):
    with pytest.raises(SystemExit) as exit:
        _parser().parse_args(arguments)
    assert exit.value.code == 2
    assert shortened in capsys.readouterr().err
