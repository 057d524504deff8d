"""One request, one answer, whatever the door: tamru-fit (a process), the
Python API, python3 -m tamru (a process) and the cluster's functions refuse
a bad request with the same words, the library's, before any work (no
search, no cluster), and accept the same periods as the same steps."""

import os
import re
import shutil
import subprocess
import sys

import numpy
import pytest

import tamru
from tamru import _tamru
from tamru.cluster import (forcing_ensemble, latin_hypercube,
                           parameter_ensemble, read_parameter_table,
                           regional, regional_sensitivity)
from tamru.cluster.glue import LIKELIHOODS
from tamru.cluster.regional_calibration import (RegionalSettings,
                                                load_catchment)
from tamru.cluster.sensitivity_analysis import (SensitivitySettings,
                                                plan_catchment)
from tamru.parameters import read_with_snow

START = "2021-06-01T00:00"
PREFIXES = re.compile(r"^(tamru-fit: |python3 -m tamru: |"
                      r"python3 -m tamru \w+: error: argument [^:]+: )")


def message(run):
    """The last line a refusing program wrote, without its prefix."""
    lines = [line for line in run.stderr.splitlines() if line.strip()]
    assert lines, run.stdout
    return PREFIXES.sub("", lines[-1])


@pytest.fixture
def folder(example_folder, monkeypatch):
    """The example catchment as the working folder, named "." alike by
    every door; catchments/ holds one copy of it for the regional door."""
    monkeypatch.chdir(example_folder)
    (example_folder / "catchments").mkdir()
    shutil.copytree(example_folder, example_folder / "catchments" / "c1",
                    ignore=shutil.ignore_patterns("catchments"))
    return example_folder


def spoil(name, text):
    """Writes the file `name` of the working folder and of its catchment."""
    for place in (".", "catchments/c1"):
        with open(os.path.join(place, name), "w") as file:
            file.write(text)


def spoil_line(name, number, text):
    for place in (".", "catchments/c1"):
        path = os.path.join(place, name)
        with open(path) as file:
            lines = file.read().splitlines()
        lines[number - 1] = text
        with open(path, "w") as file:
            file.write("\n".join(lines) + "\n")


def tamru_fit(*arguments):
    binary = os.environ["TAMRU_FIT_BINARY"]
    return subprocess.run([binary, *arguments], capture_output=True,
                          text=True, timeout=120)


def python_m_tamru(*arguments):
    return subprocess.run([sys.executable, "-m", "tamru", *arguments],
                          capture_output=True, text=True, timeout=120,
                          env={**os.environ, "MPLBACKEND": "Agg"})


def refusal(call):
    """The message of the ValueError call raises."""
    with pytest.raises(ValueError) as raised:
        call()
    return str(raised.value)


def forcing():
    return tamru.read_forcing("data.txt")


def parameters():
    return tamru.Parameters.read("var.txt")


def ensemble(**options):
    return parameter_ensemble([parameters()], forcing(), progress=False,
                              **options)


def no_cluster(**options):
    return regional("catchments", **{"output": "results", "progress": False,
                                     **options})


def analysed(**options):
    return tamru.sensitivity(forcing(), progress=False, **options)


def analysed_everywhere(**options):
    return regional_sensitivity("catchments", output="results",
                                progress=False, **options)


def sampled(**options):
    return tamru.sample(forcing(), progress=False, **options)


def with_nan_rain():
    p = numpy.array(forcing().precipitation)
    p[2] = numpy.nan
    return p, forcing().evaporation, forcing().observed


ONE_SET_FORCING = [0, 12.5, 3, 0, 0], [0.1] * 5


def sets_with_a_bad_second(value=1.5):
    sets = numpy.array([list(parameters())] * 3)
    sets[1, 12] = value
    return sets


def table_file(sets):
    with open("sets.csv", "w") as file:
        file.write(",".join(tamru.FILE_NAMES) + "\n")
        for row in sets:
            file.write(",".join(repr(float(v)) for v in row) + "\n")

# The snow routine's parameters after the model's, for a run with snow.
SNOW = "-0.5\n1\n0.8\n2.5\n0\n0.05\n0.1\n"


def snowy_csv(temperatures, snow=SNOW):
    """data.csv of a few hourly steps with these air temperatures (a T
    column only with some), and snow.txt: var.txt then snow."""
    header = "time,P,E,Q" + (",T" if temperatures else "")
    rows = [f"2021-01-01T0{k}:00,1,0,1" + (f",{t}" if temperatures else "")
            for k, t in enumerate(temperatures or [None] * 3)]
    spoil("data.csv", "\n".join([header] + rows) + "\n")
    with open("var.txt") as model:
        spoil("snow.txt", model.read() + snow)


def snow_values():
    return read_with_snow("snow.txt")


def simulate_with_snow():
    return tamru.simulate(snow_values(), tamru.read_forcing("data.csv"),
                          snow=True)


SIMULATE_WITH_SNOW = ["simulate", "--snow", "--forcing", "data.csv", "-p",
                      "snow.txt", "--output", "q.csv"]
MISSING_TEMPERATURE = ("the snow routine needs the air temperature T of "
                       "every step; step 2 (2021-01-01T01:00) has none")
NO_TEMPERATURE = ("the snow routine needs the air temperature T of every "
                  "step; the forcing has no T")
# The ensemble of two sets with snow, each a row of snow.txt's values.
ENSEMBLE_WITH_SNOW = ["ensemble", ".", "--snow", "--table", "sets.csv",
                      "--forcing", "data.csv", "--output", "results",
                      "--no-plot"]


def snowy_ensemble(temperatures):
    """snowy_csv, and sets.csv: snow.txt's values twice, a column each."""
    snowy_csv(temperatures)
    with open("sets.csv", "w") as file:
        file.write(",".join(tamru.parameters.run_file_names(snow=True))
                   + "\n")
        for _ in range(2):
            file.write(",".join(map(repr, snow_values())) + "\n")


def simulate_sets_with_snow():
    return tamru.simulate(numpy.array([snow_values()] * 2),
                          tamru.read_forcing("data.csv"), snow=True)


def snow_bounds_case(job, tamru_fit, api_job, **doors):
    """The refusal of bounds naming a snow parameter for a job without
    snow: tamru_fit's command with a bounds file, api_job(forcing,
    bounds=..., progress=False) with the parameter by its Python name."""
    return dict(
        spoil=lambda: spoil("bounds.txt", "snowfallCorrection 0.6 0.8\n"),
        status=2,
        expected="the bounds give snowfallCorrection, a parameter of the "
                 "snow routine, to a %s without snow" % job,
        tamru_fit=tamru_fit,
        api=lambda: api_job(forcing(),
                            bounds={"snowfall_correction": (0.6, 0.8)},
                            progress=False),
        **doors)


def ensemble_with_snow():
    return parameter_ensemble([snow_values()] * 2,
                              tamru.read_forcing("data.csv"), snow=True,
                              progress=False)


def snow_catchment():
    return load_catchment("catchments/c1",
                          RegionalSettings(forcing="data.csv", snow=True))


# Each case: how the folder is spoilt, the exit status of the programs, the
# message expected, and each door's request (None where a door cannot
# express it). A program door is its arguments; a Python door a function.
CASES = {
    "negative rain": dict(
        spoil=lambda: spoil_line("data.txt", 5, "-1 0.00 0.82"),
        status=1,
        expected="data.txt: the precipitation of step 4 is -1: it must be a "
                 "finite depth, 0 or more",
        tamru_fit=["score", "--forcing", "data.txt"],
        api=lambda: tamru.simulate(parameters(), forcing()),
        python_m_tamru=["plot", ".", "--forcing", "data.txt"],
        cluster=lambda: ensemble()),
    "NaN rain in arrays": dict(
        spoil=None, status=None,
        expected="the precipitation of step 3 is nan: it must be a finite "
                 "depth, 0 or more",
        api=lambda: tamru.calibrate(*with_nan_rain(), progress=False),
        cluster=lambda: parameter_ensemble([parameters()], *with_nan_rain(),
                                           progress=False)),
    "NaN rain in a CSV": dict(
        spoil=lambda: spoil("data.csv", "time,P,E,Q\n2021-01-01T00:00,0,0,1\n"
                            "2021-01-01T01:00,nan,0,1\n"),
        status=1,
        expected="data.csv: line 3: P is missing; only observed discharge "
                 "may be",
        tamru_fit=["score", "--forcing", "data.csv"],
        api=lambda: tamru.read_forcing("data.csv"),
        python_m_tamru=["plot", ".", "--forcing", "data.csv"],
        cluster=lambda: parameter_ensemble(
            [parameters()], tamru.read_forcing("data.csv"), progress=False)),
    "lower above upper in a bounds file": dict(
        spoil=lambda: spoil("bounds.txt", "freeWaterCapacity 60 5\n"),
        status=2,
        expected="./bounds.txt: line 1: the lower bound of "
                 "freeWaterCapacity is above its upper bound",
        tamru_fit=["calibrate", "-C", ".", "--budget", "100"],
        api=lambda: tamru.calibrate(forcing(), bounds="./bounds.txt",
                                    progress=False),
        python_m_tamru=["ensemble", ".", "--samples", "10"],
        cluster=lambda: latin_hypercube(10, bounds="./bounds.txt")),
    "lower above upper by name": dict(
        spoil=None, status=None,
        expected="the lower bound of freeWaterCapacity is above its upper "
                 "bound",
        api=lambda: tamru.calibrate(
            forcing(), bounds={"free_water_capacity": (60, 5)},
            progress=False),
        cluster=lambda: latin_hypercube(
            10, bounds={"free_water_capacity": (60, 5)})),
    "negative area for one set": dict(
        spoil=None, status=None,
        expected="the catchment's area is -5 km²: it must be finite and "
                 "above 0",
        api=lambda: _tamru.run_model(tuple(parameters()), *ONE_SET_FORCING,
                                     (-5.0, [1.0])),
        cluster=lambda: tamru.Catchment(-5, [1.0])),
    "negative area for a table": dict(
        spoil=None, status=None,
        expected="the catchment's area is -5 km²: it must be finite and "
                 "above 0",
        api=lambda: _tamru.run_models([tuple(parameters())] * 3,
                                      *ONE_SET_FORCING, (-5.0, [1.0])),
        cluster=lambda: ensemble(catchment=tamru.Catchment(-5, [1.0]))),
    "negative ordinate": dict(
        spoil=None, status=None,
        expected="ordinate 2 of the catchment's unit hydrograph is -2: it "
                 "must be finite, 0 or more",
        api=lambda: tamru.Catchment(10, [1, -2, 3]),
        cluster=lambda: _tamru.run_models([tuple(parameters())] * 3,
                                          *ONE_SET_FORCING,
                                          (10.0, [1.0, -2.0, 3.0]))),
    "negative ordinate in a catchment file": dict(
        spoil=lambda: spoil("catchment.txt",
                            "area 10\nunitHydrograph 1 -2 3\n"),
        status=2,
        expected="./catchment.txt: line 2: the unit-hydrograph ordinate -2 "
                 "is outside its domain [0, inf)",
        tamru_fit=["score", "-C", "."],
        api=lambda: tamru.Catchment.read("./catchment.txt"),
        python_m_tamru=["plot", "."],
        cluster=None),
    "parameter outside its domain": dict(
        spoil=lambda: spoil_line("var.txt", 1, "1.0"),
        status=2,
        expected="the parameters: imperviousFraction 1 is outside its "
                 "domain [0, 1)",
        tamru_fit=["simulate", "-C", ".", "--output", "q.csv"],
        api=lambda: tamru.simulate(parameters(), forcing()),
        python_m_tamru=["plot", "."],
        cluster=lambda: forcing_ensemble(
            parameters(), [forcing().precipitation],
            [forcing().evaporation], forcing().observed, progress=False)),
    "a set of a table outside its domain": dict(
        spoil=None, status=None,
        expected="parameter set 2: groundwaterRecession 1.5 is outside its "
                 "domain [0, 1]",
        api=lambda: tamru.simulate(sets_with_a_bad_second(), forcing()),
        cluster=lambda: parameter_ensemble(sets_with_a_bad_second(),
                                           forcing(), progress=False)),
    "a row of a table file outside its domain": dict(
        spoil=lambda: table_file(sets_with_a_bad_second()),
        status=2,
        expected="sets.csv: line 3: groundwaterRecession 1.5 is outside "
                 "its domain [0, 1]",
        python_m_tamru=["ensemble", ".", "--table", "sets.csv"],
        cluster=lambda: read_parameter_table("sets.csv")),
    "a NaN in a table file": dict(
        spoil=lambda: table_file(sets_with_a_bad_second(numpy.nan)),
        status=2,
        expected="sets.csv: line 3: groundwaterRecession nan is outside "
                 "its domain [0, 1]",
        python_m_tamru=["ensemble", ".", "--table", "sets.csv"],
        cluster=lambda: read_parameter_table("sets.csv")),
    "a parameter file of no number": dict(
        spoil=lambda: spoil("p.txt", "abc\n"),
        status=1,
        expected="p.txt: parameter 1 of 14 could not be read: not a number; "
                 "parameters 1 to 14 are 0",
        tamru_fit=["score", "-C", ".", "-p", "p.txt"],
        api=lambda: tamru.Parameters.read("p.txt"),
        python_m_tamru=["plot", ".", "-p", "p.txt"]),
    "a table file written with decimal commas": dict(
        spoil=lambda: spoil("sets.csv", ",".join(tamru.FILE_NAMES) + "\n"
                            + ",".join(["0,5"] * 14) + "\n"),
        status=2,
        expected="sets.csv: line 2: has 28 cells, the header has 14; every "
                 "row needs the header's cells (numbers written with a "
                 "decimal comma, 0,5 for 0.5, are the likely cause: write "
                 "them with a decimal point)",
        python_m_tamru=["ensemble", ".", "--table", "sets.csv"],
        cluster=lambda: read_parameter_table("sets.csv")),
    "open validation period": dict(
        spoil=None, status=2,
        expected='the validation period needs both ends, not "600:"',
        tamru_fit=["calibrate", "-C", ".", "--validation", "600:"],
        api=lambda: tamru.calibrate(forcing(), validation="600:",
                                    progress=False),
        python_m_tamru=["regional", "catchments", "--validation", "600:"],
        cluster=lambda: no_cluster(validation="600:")),
    "output equal to input": dict(
        spoil=None, status=2,
        expected="--output data.txt is the same file as the forcing file "
                 "./data.txt: it would be overwritten",
        tamru_fit=["calibrate", "-C", ".", "--output", "data.txt"],
        python_m_tamru=["plot", ".", "--output", "data.txt"]),
    "output in a missing folder": dict(
        spoil=None, status=2,
        expected="--output nodir/out: the folder nodir does not exist",
        tamru_fit=["calibrate", "-C", ".", "--output", "nodir/out"],
        python_m_tamru=["plot", ".", "--output", "nodir/out"]),
    "output a folder": dict(
        spoil=None, status=2,
        expected="--output catchments is a folder: give a file",
        tamru_fit=["calibrate", "-C", ".", "--output", "catchments"],
        python_m_tamru=["plot", ".", "--output", "catchments"]),
    "results folder a file": dict(
        spoil=None, status=2,
        expected="--output data.txt is a file, not a folder: give the "
                 "results folder",
        python_m_tamru=["regional", "catchments", "--output", "data.txt"]),
    "ensemble results folder a device": dict(
        spoil=None, status=2,
        expected="--output /dev/null is a file, not a folder: give the "
                 "results folder",
        python_m_tamru=["ensemble", ".", "--samples", "10", "--output",
                        "/dev/null"]),
    "results folder in a missing folder": dict(
        spoil=None, status=2,
        expected="--output nodir/results: the folder nodir does not exist",
        python_m_tamru=["ensemble", ".", "--samples", "10", "--output",
                        "nodir/results"]),
    "results folder a file, in a script": dict(
        spoil=None, status=2,
        expected="output data.txt/ is a file, not a folder: give the "
                 "results folder",
        cluster=lambda: no_cluster(output="data.txt/")),
    "ensemble results folder a file, in a script": dict(
        spoil=None, status=2,
        expected="output data.txt is a file, not a folder: give the "
                 "results folder",
        cluster=lambda: ensemble(output="data.txt")),
    "forcing ensemble results folder in a missing folder": dict(
        spoil=None, status=2,
        expected="output nodir/results: the folder nodir does not exist",
        cluster=lambda: forcing_ensemble(
            parameters(), [forcing().precipitation],
            [forcing().evaporation], progress=False,
            output="nodir/results")),
    "threads beyond the limit": dict(
        spoil=None, status=2,
        expected="the number of threads must be from 1 to 1024, not 2000",
        tamru_fit=["calibrate", "-C", ".", "-j", "2000"],
        api=lambda: tamru.calibrate(forcing(), threads=2000, progress=False)),
    "negative threads": dict(
        spoil=None, status=2,
        expected="the number of threads must be from 1 to 1024, not -1",
        tamru_fit=["calibrate", "-C", ".", "-j", "-1"],
        api=lambda: tamru.calibrate(forcing(), threads=-1, progress=False),
        python_m_tamru=["regional", "catchments", "-j", "-1"]),
    "seed beyond 64 bits": dict(
        spoil=None, status=2,
        expected="seed must be at most 18446744073709551615, not "
                 "18446744073709551616",
        tamru_fit=["calibrate", "-C", ".", "--seed", "18446744073709551616"],
        api=lambda: tamru.calibrate(forcing(), seed=2**64, progress=False),
        python_m_tamru=["ensemble", ".", "--samples", "10", "--seed",
                        "18446744073709551616"],
        cluster=lambda: latin_hypercube(10, seed=2**64)),
    "negative seed": dict(
        spoil=None, status=2,
        expected="seed must be at least 0, not -1",
        tamru_fit=["calibrate", "-C", ".", "--seed", "-1"],
        api=lambda: tamru.calibrate(forcing(), seed=-1, progress=False),
        python_m_tamru=["ensemble", ".", "--samples", "10", "--seed=-1"],
        cluster=lambda: latin_hypercube(10, seed=-1)),
    "budget beyond the limit": dict(
        spoil=None, status=2,
        expected="the budget must be from 1 to 1000000000, not 2000000000",
        tamru_fit=["calibrate", "-C", ".", "--budget", "2000000000"],
        api=lambda: tamru.calibrate(forcing(), budget=2000000000,
                                    progress=False),
        python_m_tamru=["regional", "catchments", "--budget", "2000000000"],
        cluster=lambda: no_cluster(budget=2000000000)),
    "budget below the method's smallest": dict(
        spoil=None, status=2,
        expected="cmaes needs a budget of at least 11 here",
        tamru_fit=["calibrate", "-C", ".", "--budget", "1"],
        api=lambda: tamru.calibrate(forcing(), budget=1, progress=False),
        python_m_tamru=["regional", "catchments", "--budget", "1"],
        cluster=lambda: no_cluster(budget=1)),
    "a score that cannot weigh a set": dict(
        spoil=None, status=2,
        expected="score 'kge_log' cannot weigh a parameter set: use one "
                 "whose higher values are better: " + ", ".join(LIKELIHOODS),
        python_m_tamru=["ensemble", ".", "--samples", "10", "--score",
                        "kge_log"],
        cluster=lambda: ensemble(score="kge_log")),
    "a threshold of -inf": dict(
        spoil=None, status=2,
        expected="the threshold must be a finite score, not -inf",
        python_m_tamru=["ensemble", ".", "--samples", "10",
                        "--threshold=-inf"],
        cluster=lambda: ensemble(threshold=-numpy.inf)),
    "period of no form": dict(
        spoil=None, status=2,
        expected='the period needs FIRST:LAST, not "seven"',
        tamru_fit=["score", "-C", ".", "--period", "seven"],
        api=lambda: tamru.scores(forcing().observed, forcing().observed,
                                 period="seven"),
        python_m_tamru=["plot", ".", "--period", "seven"],
        cluster=lambda: no_cluster(period="seven")),
    "warm-up in months": dict(
        spoil=None, status=2,
        expected="the warm-up needs a number of steps or an ISO 8601 "
                 "duration in years, weeks, days and hours (P1Y = 365 "
                 'days, P365D, PT12H), not "P1M"',
        tamru_fit=["score", "-C", ".", "--warmup", "P1M"],
        api=lambda: tamru.scores(forcing().observed, forcing().observed,
                                 warmup="P1M"),
        python_m_tamru=["plot", ".", "--warmup", "P1M"],
        cluster=lambda: no_cluster(warmup="P1M")),
    "a state that goes on at another hour": dict(
        spoil=lambda: spoil("state.txt", tamru.simulate(
            parameters(), forcing(), return_state=True)[1].to_text().replace(
                "continues_at none", "continues_at 2021-06-02T00:00")),
        status=2,
        expected="the initial state goes on at 2021-06-02T00:00, but the "
                 "forcing starts at 2021-06-01T00:00",
        tamru_fit=["simulate", "-C", ".", "--start", START, "--output",
                   "q.csv", "--initial-state", "state.txt"],
        api=lambda: tamru.simulate(
            parameters(), tamru.read_forcing("data.txt", start=START),
            initial_state=tamru.State.read("state.txt"))),
    "a state file cut short": dict(
        spoil=lambda: spoil("state.txt", "tamru-state 1\nsteps 3\n"),
        status=1,
        expected='state.txt: cut short: the last line must be "end"',
        tamru_fit=["simulate", "-C", ".", "--output", "q.csv",
                   "--initial-state", "state.txt"],
        api=lambda: tamru.State.read("state.txt")),
    "a missing temperature with snow": dict(
        spoil=lambda: snowy_ensemble([-2, "nan", 3]), status=2,
        expected=MISSING_TEMPERATURE,
        tamru_fit=SIMULATE_WITH_SNOW, api=simulate_with_snow,
        python_m_tamru=ENSEMBLE_WITH_SNOW, cluster=snow_catchment),
    "a missing temperature in a table of sets with snow": dict(
        spoil=lambda: snowy_ensemble([-2, "nan", 3]),
        expected=MISSING_TEMPERATURE, api=simulate_sets_with_snow,
        cluster=ensemble_with_snow),
    "a snow parameter outside its domain": dict(
        spoil=lambda: snowy_csv([-2, 0, 3], SNOW.replace("0.8", "-0.8")),
        status=2,
        expected="the snow parameters: snowfallCorrection -0.8 is outside "
                 "its domain [0, inf)",
        tamru_fit=SIMULATE_WITH_SNOW, api=simulate_with_snow),
    "no temperature with snow": dict(
        spoil=lambda: snowy_ensemble(None), status=2,
        expected=NO_TEMPERATURE,
        api=lambda: tamru.water_balance(snow_values(),
                                        tamru.read_forcing("data.csv"),
                                        snow=True),
        python_m_tamru=ENSEMBLE_WITH_SNOW, cluster=snow_catchment),
    "no temperature in a table of sets with snow": dict(
        spoil=lambda: snowy_ensemble(None), expected=NO_TEMPERATURE,
        api=simulate_sets_with_snow, cluster=ensemble_with_snow),
    "snow bounds without snow": snow_bounds_case(
        "calibration", ["calibrate", "-C", ".", "--budget", "100", "-q"],
        tamru.calibrate,
        cluster=lambda: load_catchment("catchments/c1", RegionalSettings())),
    "snow bounds in a sampling without snow": snow_bounds_case(
        "sampling", ["sample", "-C", ".", "--budget", "300", "-q"],
        tamru.sample),
    "samples of an analysis not a power of two": dict(
        spoil=None, status=2,
        expected="--samples 1000: must be a power of two, such as 512 or "
                 "1024",
        tamru_fit=["sensitivity", "-C", ".", "--samples", "1000"],
        api=lambda: analysed(samples=1000),
        python_m_tamru=["sensitivity", "catchments", "--samples", "1000"],
        cluster=lambda: analysed_everywhere(samples=1000)),
    "odd levels of a Morris grid": dict(
        spoil=None, status=2,
        expected="--levels 5: must be an even number from 2 to 1000, so "
                 "that a step of p / (2 (p - 1)) lands on the grid",
        tamru_fit=["sensitivity", "-C", ".", "-m", "morris", "--levels",
                   "5"],
        api=lambda: analysed(method="morris", levels=5),
        python_m_tamru=["sensitivity", "catchments", "-m", "morris",
                        "--levels", "5"],
        cluster=lambda: analysed_everywhere(method="morris", levels=5)),
    "nothing free to analyse": dict(
        spoil=lambda: spoil("bounds.txt", "".join(
            "%s %r\n" % (name, value) for name, value in
            zip(tamru.FILE_NAMES, parameters()))),
        status=2,
        expected="every parameter is fixed by the bounds: nothing to "
                 "analyse",
        tamru_fit=["sensitivity", "-C", "."],
        api=lambda: analysed(bounds="./bounds.txt"),
        python_m_tamru=["sensitivity", "catchments"],
        cluster=lambda: analysed_everywhere()),
    "snow bounds of an analysis without snow": dict(
        spoil=lambda: spoil("bounds.txt", "thresholdTemperature 0 1\n"),
        status=2,
        expected="the bounds give thresholdTemperature, a parameter of the "
                 "snow routine, to a sensitivity analysis without snow",
        tamru_fit=["sensitivity", "-C", "."],
        api=lambda: analysed(bounds="./bounds.txt"),
        python_m_tamru=["sensitivity", "catchments"],
        cluster=lambda: analysed_everywhere()),
    "a missing temperature in an analysis with snow": dict(
        spoil=lambda: snowy_csv([-2, "nan", 3]),
        status=2,
        expected="the snow routine needs the air temperature T of every "
                 "step; step 2 (2021-01-01T01:00) has none",
        tamru_fit=["sensitivity", "--snow", "--forcing", "data.csv"],
        api=lambda: tamru.sensitivity(tamru.read_forcing("data.csv"),
                                      snow=True, progress=False),
        cluster=lambda: plan_catchment(
            "catchments/c1", SensitivitySettings(forcing="data.csv",
                                                 snow=True))),
    "an unknown likelihood": dict(
        spoil=None, status=2,
        expected='unknown likelihood "laplace": gaussian, heteroscedastic '
                 "or heteroscedastic_ar1",
        tamru_fit=["sample", "-C", ".", "-q", "-l", "laplace"],
        api=lambda: sampled(likelihood="laplace")),
    "fewer than 3 chains": dict(
        spoil=None, status=2, expected="--chains 2: at least 3",
        tamru_fit=["sample", "-C", ".", "-q", "--chains", "2"],
        api=lambda: sampled(chains=2)),
    "an R-hat limit of 1": dict(
        spoil=None, status=2,
        expected="--rhat must be above 1, or 0 to spend the whole budget",
        tamru_fit=["sample", "-C", ".", "-q", "--rhat", "1"],
        api=lambda: sampled(rhat=1)),
    "a start time of no ISO 8601 form": dict(
        spoil=None, status=2,
        expected='the start time "June 1" is not an ISO 8601 time such as '
                 "2021-06-01T00:00, or a date alone for its midnight",
        tamru_fit=["score", "-C", ".", "--start", "June 1"],
        api=lambda: tamru.read_forcing("data.txt", start="June 1"),
        python_m_tamru=["plot", ".", "--start", "June 1"],
        cluster=lambda: no_cluster(start="June 1")),
}

DOORS = ("tamru_fit", "api", "python_m_tamru", "cluster")


@pytest.mark.parametrize("case, door", [
    (case, door) for case, doors in CASES.items() for door in DOORS
    if doors.get(door) is not None])
def test_every_door_refuses_with_the_same_words(folder, case, door):
    c = CASES[case]
    if c["spoil"]:
        c["spoil"]()
    request = c[door]
    if callable(request):
        assert refusal(request) == c["expected"]
    else:
        run = (tamru_fit if door == "tamru_fit" else python_m_tamru)(*request)
        assert (run.returncode, message(run)) == (c["status"], c["expected"])
        # One line (after argparse's usage), no traceback or worker dump.
        assert "Traceback" not in run.stderr, run.stderr
        assert "distributed" not in run.stderr, run.stderr
        assert run.stdout == ""
    # Refused before any work: nothing written, no cluster's results.
    assert not os.path.exists("results")
    assert not os.path.exists("hydrograph.png")


# Every form of a period is the same steps through every door that scores
# or calibrates: tamru-fit's report, the Python API, and the cluster's
# split-sample periods.
PERIODS = [
    ("7", (7, 7)),
    ("505:600", (505, 600)),
    (":600", (505, 600)),
    ("2021-06-22", (505, 528)),
    ("2021-06-22T05:00", (510, 510)),
    ("2021-06-22/2021-07-12", (505, 1008)),
    ("2021-06-22T00:00/2021-06-22T23:00", (505, 528)),
]


@pytest.mark.parametrize("period, steps", PERIODS)
def test_every_door_takes_every_period_form_as_the_same_steps(
        folder, period, steps):
    run = tamru_fit("score", "-C", ".", "--start", START, "--period", period)
    assert run.returncode == 0, run.stderr
    first_line = run.stdout.splitlines()[0]
    assert first_line.startswith("period: steps %d to %d " % steps)
    dated = tamru.read_forcing("data.txt", start=START)
    assert tamru.scores(dated["observed"], dated["observed"],
                        period=period).period == steps
    calibration, _ = tamru.periods.split_sample_periods(
        dated, calibration=period, validation="1")
    assert calibration == steps


# A start is an ISO 8601 time, or a date alone for its midnight, in every
# door.
@pytest.mark.parametrize("start", ["2021-06-01", START, "2021-06-01 00:00"])
def test_every_door_takes_every_start_form_as_the_same_time(folder, start):
    run = tamru_fit("score", "-C", ".", "--start", start, "--period",
                    "2021-06-22")
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines()[0].startswith("period: steps 505 to 528 ")
    dated = tamru.read_forcing("data.txt", start=start)
    assert str(dated.index[0]) == "2021-06-01 00:00:00"
    # The library's forcing check dates its steps from the same start.
    with pytest.raises(ValueError) as raised:
        _tamru.check_forcing([0.0, -1.0], [0.0, 0.0], start)
    assert str(raised.value) == ("the precipitation of step 2 "
                                 "(2021-06-01T01:00) is -1: it must be a "
                                 "finite depth, 0 or more")


def test_an_overlapping_validation_period_is_said_in_every_report(folder):
    options = dict(period="505:800", validation="700:900")
    note = ("note: the validation period shares steps 700 to 800 with the "
            "calibration period: its scores are no independent test")
    run = tamru_fit("calibrate", "-C", ".", "--budget", "100", "-q",
                    "--period", options["period"],
                    "--validation", options["validation"])
    assert run.returncode == 0, run.stderr
    assert note in run.stdout.splitlines()
    result = tamru.calibrate(forcing(), budget=100, progress=False,
                             **options)
    assert note in str(result.validation).splitlines()
    apart = tamru.calibrate(forcing(), budget=100, progress=False,
                            period="505:800", validation="801:900")
    assert "note:" not in str(apart.validation)


# A byte-order mark some editors write before the first value is passed
# over by the doors that read a parameter file given to them.
def test_every_door_passes_over_a_byte_order_mark(folder):
    with open("var.txt", "rb") as file:
        plain = file.read()
    with open("p.txt", "wb") as file:
        file.write(b"\xef\xbb\xbf" + plain)
    assert list(tamru.Parameters.read("p.txt")) == list(parameters())
    marked = tamru_fit("score", "-C", ".", "-p", "p.txt")
    assert (marked.returncode, marked.stderr) == (0, "")
    assert marked.stdout == tamru_fit("score", "-C", ".").stdout
