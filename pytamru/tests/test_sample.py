"""Posterior sampling: tamru-fit and Python give the same draws to the
byte, whatever the threads; the frame's numbers are the file's; the
library's tables name the likelihoods and error parameters; a refusal
reads alike in both doors."""

import subprocess

import pandas
import pytest

import tamru

sample_module = __import__("tamru.sample", fromlist=["sample"])


def fit_draws(binary, folder, out, *options):
    """The draws' CSV tamru-fit sample writes with options, and its
    report."""
    done = subprocess.run(
        [str(binary), "sample", "-C", str(folder), "--draws", str(out), "-q",
         *options], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return out.read_bytes(), done.stdout


def test_every_door_writes_the_same_draws(example_folder, tamru_fit_binary,
                                         tmp_path, example_forcing):
    (example_folder / "bounds.txt").write_text("phi 0.5\n")
    fit, report = fit_draws(tamru_fit_binary, example_folder,
                            tmp_path / "fit.csv", "-l", "heteroscedastic_ar1",
                            "-j", "1", "--seed", "7", "--budget", "900",
                            "--period", "300:700", "-b",
                            str(example_folder / "bounds.txt"))
    python = tmp_path / "python.csv"
    draws = tamru.sample(example_forcing, likelihood="heteroscedastic_ar1",
                         error_bounds={"phi": 0.5}, seed=7, budget=900,
                         threads=2, period="300:700", draws=python)
    assert python.read_bytes() == fit
    read = pandas.read_csv(python, float_precision="round_trip")
    assert list(read.columns) == list(draws.columns)
    assert read.equals(draws.astype(read.dtypes.to_dict()))
    assert "phi" not in draws.columns and "sigma1" in draws.columns
    burn_in = draws.attrs["burn_in"]
    assert f"the first {burn_in} burn-in" in report
    diagnostics = draws.attrs["diagnostics"]
    assert list(diagnostics.index) == list(draws.columns[3:])
    line = [row for row in report.splitlines()
            if row.startswith("  sigma1 ")][0].split()
    assert line[1] == f"{diagnostics.loc['sigma1', 'rhat']:.3f}"
    assert len(draws.attrs["chain_acceptance"]) == 3


def test_a_bounds_file_bounds_the_error_parameters_in_both_doors(
        example_folder, tamru_fit_binary, tmp_path, example_forcing):
    bounds = example_folder / "bounds.txt"
    bounds.write_text("sigma0 0.05 0.5\nsigma1 0.2\n")
    options = dict(likelihood="heteroscedastic", seed=3, budget=600,
                   period="300:700", progress=False)
    fit, _ = fit_draws(tamru_fit_binary, example_folder, tmp_path / "fit.csv",
                       "-l", "heteroscedastic", "--seed", "3", "--budget",
                       "600", "--period", "300:700", "-b", str(bounds))
    python = tmp_path / "python.csv"
    draws = tamru.sample(example_forcing, bounds=bounds, draws=python,
                         **options)
    assert python.read_bytes() == fit
    assert "sigma1" not in draws.columns
    assert draws["sigma0"].between(0.05, 0.5).all()
    # error_bounds change the file's.
    widened = tamru.sample(example_forcing, bounds=bounds,
                           error_bounds={"sigma1": (0.1, 0.3)}, **options)
    assert "sigma1" in widened.columns


def test_the_likelihoods_come_from_the_library_table():
    assert tamru.LIKELIHOODS == ("gaussian", "heteroscedastic",
                                 "heteroscedastic_ar1")
    assert tamru.DEFAULT_LIKELIHOOD in tamru.LIKELIHOODS
    names = [row["name"] for row in sample_module.ERROR_PARAMETER_TABLE]
    for row in sample_module.LIKELIHOOD_TABLE:
        assert set(row["errors"]) <= set(names)


@pytest.mark.parametrize("options,arguments,message", [
    (["-l", "laplace"], dict(likelihood="laplace"),
     'unknown likelihood "laplace"'),
    (["--chains", "2"], dict(chains=2), "--chains 2: at least 3"),
], ids=["likelihood", "chains"])
def test_a_refusal_reads_alike(options, arguments, message, example_folder,
                               tamru_fit_binary, example_forcing):
    done = subprocess.run([str(tamru_fit_binary), "sample", "-C",
                           str(example_folder), "-q", *options],
                          capture_output=True, text=True)
    assert done.returncode == 2
    assert message in done.stderr
    with pytest.raises(ValueError, match=message):
        tamru.sample(example_forcing, **arguments)
