"""The sensitivity analysis of many catchments on a cluster: each
catchment's files are those of tamru-fit sensitivity to the byte, with any
number of workers and batches and with snow; an interrupted run keeps its
finished batches and carries on from them; a broken catchment is named and
skipped."""

import os
import re
import shutil
import subprocess

import pytest

from tamru.cluster import regional_sensitivity

from cluster_support import run_command, start_command, task_files, wait_for

OPTIONS = ["-m", "morris", "--trajectories", "8", "-o", "nse,kge",
           "--windows", "168", "--seed", "9"]


@pytest.fixture
def two_catchments(tmp_path, examples):
    """Two copies of the example catchment, the second with a bounds file
    of its own."""
    folder = tmp_path / "catchments"
    for name in ("ash", "oak"):
        (folder / name).mkdir(parents=True)
        shutil.copy(examples / "data.txt", folder / name / "data.txt")
    (folder / "oak" / "bounds.txt").write_text(
        "freeWaterCapacity 10 40\ninterflowRecession 0.5\n")
    return folder


@pytest.fixture
def tamru_fit_files(tamru_fit_binary):
    """tamru_fit_files(folder, out, *options): the table and NetCDF file
    of tamru-fit sensitivity over a catchment folder, written to
    out/NAME.csv and out/NAME.nc."""
    return lambda folder, out, *options: _fit_files(tamru_fit_binary,
                                                    folder, out, *options)


def _fit_files(binary, folder, out, *options):
    out.mkdir(exist_ok=True)
    name = os.path.basename(folder)
    subprocess.run([str(binary), "sensitivity", "-C",
                    str(folder), "-q", "--table", str(out / (name + ".csv")),
                    "--output", str(out / (name + ".nc")), *options],
                   check=True, capture_output=True)
    return out


def assert_same_files(expected, output, names):
    for name in names:
        for extension in (".csv", ".nc"):
            assert (output / (name + extension)).read_bytes() == \
                (expected / (name + extension)).read_bytes(), name + extension


# One worker or two, one batch or many: the files of tamru-fit.
@pytest.mark.parametrize("workers, batch", [(1, None), (2, "25")])
def test_every_catchment_gets_the_files_of_tamru_fit(
        workers, batch, two_catchments, tmp_path, tamru_fit_files):
    expected = tmp_path / "expected"
    for name in ("ash", "oak"):
        tamru_fit_files(two_catchments / name, expected, *OPTIONS)
    output = tmp_path / "results"
    sized = [] if batch is None else ["--batch-size", batch]
    run = run_command("sensitivity", two_catchments, "--output", output,
                      "--workers", workers, "--quiet", *OPTIONS, *sized)
    assert run.returncode == 0, run.stderr
    batches = len(task_files(output))
    assert run.stdout == ("%d batches run, 0 found done; 2 catchments "
                          "analysed, results in %s\n" % (batches, output))
    # ash: 13 free parameters, 8 (13 + 1) runs; oak: 12, 8 (12 + 1).
    assert batches == (2 if batch is None else 5 + 5)
    assert_same_files(expected, output, ("ash", "oak"))


def test_an_interrupted_run_keeps_its_batches(scheduler_address,
                                              two_catchments, tmp_path,
                                              tamru_fit_files):
    options = ["--samples", "512", "-o", "nse", "--seed", "2"]
    output = tmp_path / "results"
    arguments = ["sensitivity", two_catchments, "--output", output,
                 "--scheduler", scheduler_address, "--batch-size", "40",
                 *options]
    first = start_command(*arguments)
    try:
        wait_for(lambda: len(task_files(output)) >= 3, "the first batches")
    finally:
        first.kill()
        first.communicate()
    done_before = len(task_files(output))
    total = 192 + 180  # ash's 512 (13 + 2) runs by 40, oak's 512 (12 + 2)
    assert done_before < total, "the run ended before it was interrupted"

    second = run_command(*arguments)
    assert second.returncode == 0, second.stderr
    computed, reused = map(int, re.match(
        r"(\d+) batches run, (\d+) found done", second.stdout).groups())
    assert (computed, reused) == (total - done_before, done_before)
    assert len(task_files(output)) == total
    expected = tmp_path / "expected"
    for name in ("ash", "oak"):
        tamru_fit_files(two_catchments / name, expected, *options)
    assert_same_files(expected, output, ("ash", "oak"))


def test_a_broken_catchment_is_named_and_skipped(client, two_catchments,
                                                 tmp_path):
    broken = two_catchments / "elm"
    shutil.copytree(two_catchments / "ash", broken)
    lines = (broken / "data.txt").read_text().splitlines()
    lines[4] = "-1 0.00 0.82"
    (broken / "data.txt").write_text("\n".join(lines) + "\n")
    run = regional_sensitivity(two_catchments, output=tmp_path / "results",
                               method="morris", trajectories=2,
                               client=client, progress=False)
    assert sorted(run.tables) == ["ash", "oak"]
    assert [str(failure) for failure in run.failures] == [
        "elm: %s: the precipitation of step 4 is -1: it must be a finite "
        "depth, 0 or more" % (broken / "data.txt")]
    assert not (tmp_path / "results" / "elm.csv").exists()


# With snow, the snow parameters that the bounds leave free are analysed
# too, in every catchment as tamru-fit sensitivity --snow does; the pairs
# of the second order go to their own folder.
def test_a_run_with_snow_analyses_the_snow_routine_too(client, examples,
                                                       tmp_path,
                                                       tamru_fit_files):
    lines = (examples / "snowy.csv").read_text().splitlines()
    folder = tmp_path / "catchments" / "snowy"
    folder.mkdir(parents=True)
    (folder / "data.csv").write_text("\n".join(lines[:1] + lines[7000:8000])
                                     + "\n")
    options = ["--samples", "8", "--second-order", "-o", "kge"]
    expected = tamru_fit_files(folder, tmp_path / "expected", "--snow",
                               "--forcing", str(folder / "data.csv"),
                               "--pairs", str(tmp_path / "pairs.csv"),
                               *options)
    run = regional_sensitivity(
        tmp_path / "catchments", output=tmp_path / "results",
        forcing="data.csv", snow=True, samples=8, second_order=True,
        scores="kge", client=client, progress=False, batch_size=50)
    assert run.failures == []
    assert_same_files(expected, tmp_path / "results", ["snowy"])
    assert (tmp_path / "results" / "pairs" / "snowy.csv").read_bytes() == \
        (tmp_path / "pairs.csv").read_bytes()
    assert "snowfallCorrection" in set(run.tables["snowy"]["parameter"])
