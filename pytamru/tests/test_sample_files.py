"""The files of a sampling: tamru-fit sample and tamru.sample write the
same --draws, --band and --output bytes; the NetCDF file holds the draws
after burn-in in the groups posterior and sample_stats, each value the
CSV's, with the tables' units and long names."""

import subprocess

import netCDF4
import numpy
import pandas
import pytest

import tamru

sample_module = __import__("tamru.sample", fromlist=["sample"])
parameters_module = __import__("tamru.parameters", fromlist=["parameters"])

EPOCH = "1800000000"  # 2027-01-15T08:00:00Z, the files' created_at


@pytest.fixture
def sampled(example_folder, tamru_fit_binary, example_forcing, tmp_path,
            monkeypatch):
    """The files of both doors for the same request, and the frame."""
    monkeypatch.setenv("SOURCE_DATE_EPOCH", EPOCH)
    fit = {name: tmp_path / f"fit.{name}" for name in ("draws", "band", "nc")}
    done = subprocess.run(
        [str(tamru_fit_binary), "sample", "-C", str(example_folder), "-q",
         "-l", "heteroscedastic", "--seed", "4", "--budget", "600",
         "--rhat", "0", "--period", "300:500", "--draws", str(fit["draws"]),
         "--band", str(fit["band"]), "--output", str(fit["nc"])],
        capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    python = {name: tmp_path / f"python.{name}" for name in fit}
    frame = tamru.sample(example_forcing, likelihood="heteroscedastic",
                         seed=4, budget=600, rhat=0, period="300:500",
                         draws=python["draws"], band=python["band"],
                         output=python["nc"])
    return fit, python, frame


def test_every_door_writes_the_same_files(sampled):
    fit, python, _ = sampled
    for name in fit:
        assert python[name].read_bytes() == fit[name].read_bytes(), name


def test_the_netcdf_holds_the_draws_after_burn_in(sampled):
    fit, _, frame = sampled
    draws = pandas.read_csv(fit["draws"], float_precision="round_trip")
    burn_in = frame.attrs["burn_in"]
    kept = draws[draws["draw"] > burn_in]
    chains = draws["chain"].max()
    per_chain = draws["draw"].max() - burn_in
    names = list(draws.columns[3:])
    with netCDF4.Dataset(fit["nc"]) as file:
        assert list(file.groups) == ["posterior", "sample_stats"]
        for group in file.groups.values():
            assert {k: len(v) for k, v in group.dimensions.items()} == {
                "chain": chains, "draw": per_chain}
            assert list(group["chain"][:]) == list(range(chains))
            assert list(group["draw"][:]) == list(range(per_chain))
            assert group.created_at == "2027-01-15T08:00:00Z"
            assert group.inference_library == "tamru"
            assert group.inference_library_version
            assert group.burn_in == str(burn_in)
        posterior = file["posterior"]
        assert [v for v in posterior.variables
                if v not in ("chain", "draw")] == names
        for name in names:
            variable = posterior[name]
            assert variable.dimensions == ("chain", "draw")
            assert variable.dtype == numpy.float64
            numpy.testing.assert_array_equal(
                variable[:].data.ravel(), kept[name].to_numpy())
        stats = file["sample_stats"]
        numpy.testing.assert_array_equal(
            stats["lp"][:].data.ravel(), kept["log_likelihood"].to_numpy())
        assert set(numpy.unique(stats["accepted"][:].data)) <= {0.0, 1.0}


def test_units_and_long_names_come_from_the_tables(sampled):
    fit, _, _ = sampled
    rows = {row["name"]: row for row in parameters_module.PARAMETER_TABLE}
    rows.update((row["name"], row)
                for row in sample_module.ERROR_PARAMETER_TABLE)
    with netCDF4.Dataset(fit["nc"]) as file:
        posterior = file["posterior"]
        for name in posterior.variables:
            if name in ("chain", "draw"):
                continue
            assert posterior[name].units == rows[name]["unit"]
            assert posterior[name].long_name == rows[name]["description"]


def test_the_band_frame_is_the_band_file(sampled):
    fit, _, frame = sampled
    band = frame.attrs["band"]
    read = pandas.read_csv(fit["band"], float_precision="round_trip")
    assert read.equals(band)
    assert set(band["period"]) == {"calibration"}
    assert len(band) == 201


def test_an_output_over_another_is_refused(example_forcing, tmp_path):
    same = tmp_path / "same"
    with pytest.raises(tamru.SameFileError):
        tamru.sample(example_forcing, budget=600, draws=same, output=same)
    assert not same.exists()


def test_the_progress_hook_sees_every_generation_up_to_the_runs(
        example_forcing):
    calls = []
    frame = tamru.sample(example_forcing, budget=600, rhat=1.01,
                         progress=lambda done, total: calls.append(
                             (done, total)))
    done = [d for d, _ in calls]
    assert done == sorted(done) and len(done) > 2
    assert calls[-1] == (frame.attrs["runs"], frame.attrs["runs"])


def test_a_hook_that_raises_stops_the_chains_and_writes_nothing(
        example_forcing, tmp_path):
    def stop(done, total):
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        tamru.sample(example_forcing, budget=600, progress=stop,
                     draws=tmp_path / "d.csv")
    assert not (tmp_path / "d.csv").exists()


def test_an_interrupted_sampling_resumes_to_the_draws_of_a_whole_one(
        example_forcing, tmp_path):
    settings = dict(seed=5, budget=3000, rhat=0, threads=1)
    tamru.sample(example_forcing, progress=False, draws=tmp_path / "whole",
                 **settings)

    def interrupt(done, total):
        if done >= 900:
            raise KeyboardInterrupt

    checkpoint = tmp_path / "chains"
    with pytest.raises(KeyboardInterrupt):
        tamru.sample(example_forcing, progress=interrupt,
                     checkpoint=checkpoint, draws=tmp_path / "resumed",
                     **settings)
    assert checkpoint.exists() and not (tmp_path / "resumed").exists()
    tamru.sample(example_forcing, progress=False, checkpoint=checkpoint,
                 resume=True, draws=tmp_path / "resumed", **settings)
    assert ((tmp_path / "resumed").read_bytes()
            == (tmp_path / "whole").read_bytes())


def test_resume_needs_a_checkpoint(example_forcing):
    with pytest.raises(ValueError, match="resume needs a checkpoint"):
        tamru.sample(example_forcing, resume=True)
