import subprocess
import sys

import pytest

from support import run_tamru


def python_m_tamru(*arguments):
    return subprocess.run([sys.executable, "-m", "tamru",
                           *map(str, arguments)],
                          capture_output=True, text=True)


def test_score_prints_the_rows_of_tamru_fit(example_folder, tamru_fit_binary):
    run = python_m_tamru("score", example_folder, "--period", "101:900")
    assert run.returncode == 0, run.stderr
    expected = subprocess.run(
        [tamru_fit_binary, "score", "-C", example_folder, "--period",
         "101:900"], check=True, capture_output=True, text=True).stdout
    assert run.stdout.splitlines()[1:] == expected.splitlines()[1:]
    assert run.stdout.startswith("steps 100 to 899 (0-based; 800 steps after "
                                 "a warm-up of 100)")


def test_calibrate_writes_what_tamru_fit_writes(tmp_path, example_folder,
                                                tamru_fit_binary):
    run = python_m_tamru("calibrate", example_folder, "--budget", 400,
                         "--quiet")
    assert run.returncode == 0, run.stderr
    assert "cmaes on kge, seed 1: 396 evaluations" in run.stdout
    subprocess.run([tamru_fit_binary, "calibrate", "-C", example_folder,
                    "--budget", "400", "-q", "--output",
                    tmp_path / "tamru-fit.txt"], check=True,
                   capture_output=True)
    assert ((example_folder / "var-calibrated.txt").read_bytes()
            == (tmp_path / "tamru-fit.txt").read_bytes())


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


@pytest.mark.parametrize("arguments, status, message", [
    (["score", "{folder}/nowhere"], 1,
     "nowhere/data.txt: cannot open: No such file or directory; no step is "
     "run"),
    (["score", "{folder}", "--period", "7"], 2, "needs FIRST:LAST"),
    (["score", "{folder}", "--warmup", "5000"], 2,
     "a warm-up of 5000 steps leaves nothing to score"),
    (["calibrate", "{folder}", "--objective", "r2"], 2, "invalid choice"),
])
def test_problems_are_reported_with_a_status(example_folder, arguments,
                                             status, message):
    run = python_m_tamru(*(argument.format(folder=example_folder)
                           for argument in arguments))
    assert run.returncode == status
    assert message in run.stderr
