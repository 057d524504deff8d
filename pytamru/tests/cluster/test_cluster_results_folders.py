"""Results folders that trust nothing: a task file is reused only when it
was made by this run's options, inputs and program and is as it was
written; anything else is computed again, named and counted. And results
folders that would be read as inputs are refused before anything runs."""

import io
import json
import os
import shutil

import numpy
import pytest

import tamru
from tamru.cluster import latin_hypercube, parameter_ensemble, regional
from tamru.cluster.batches import batch_file_limit
from tamru.cluster.results import (MAX_RECORD_BYTES, NestedFolderError,
                                   RedoneTaskWarning)

from cluster_support import run_command

REGIONAL = dict(method="dds", budget=30, seeds=1, progress=False)
NAMES = ("alder", "birch")
OTHER_OPTIONS = "was made by other options, inputs or program version"
CHANGED = "was changed after it was written"


@pytest.fixture(scope="module")
def two_catchments(catchments, tmp_path_factory):
    folder = tmp_path_factory.mktemp("two") / "catchments"
    for name in NAMES:
        shutil.copytree(catchments / name, folder / name)
    return folder


@pytest.fixture(scope="module")
def regional_runs(two_catchments, tmp_path_factory, scheduler_address):
    """A results folder of the two catchments, and one of a run with
    another budget: {budget: (folder, the run)}."""
    runs = {}
    for budget in (30, 40):
        output = tmp_path_factory.mktemp("made") / ("budget-%d" % budget)
        runs[budget] = output, regional(
            two_catchments, output=output, scheduler=scheduler_address,
            **{**REGIONAL, "budget": budget})
    return runs


def edit_record(path, change):
    record = json.loads(path.read_text())
    change(record)
    path.write_text(json.dumps(record))


def replace_by_link(path, target):
    path.unlink()
    path.symlink_to(target)


def make_huge(path, size):
    with open(path, "wb") as file:
        file.truncate(size)


def record_path(output, name="alder"):
    return output / "tasks" / ("%s.seed-1.json" % name)


def increase_value(record):
    record["value"] += 0.125


# name, tamper(output, other_output), why the alder task is not trusted
# (None: every task is computed again for another budget).
REGIONAL_TAMPERING = [
    ("run.json removed, rerun with another budget",
     lambda output, other: os.remove(output / "run.json"), None),
    ("task copied from a run of another budget",
     lambda output, other: shutil.copy(record_path(other),
                                       record_path(output)), OTHER_OPTIONS),
    ("task copied from another catchment",
     lambda output, other: shutil.copy(record_path(output, "birch"),
                                       record_path(output)), OTHER_OPTIONS),
    ("catchment name edited",
     lambda output, other: edit_record(
         record_path(output), lambda r: r.update(catchment="birch")),
     CHANGED),
    ("objective value edited",
     lambda output, other: edit_record(record_path(output), increase_value),
     CHANGED),
    ("fingerprint removed, as in a file of an older version",
     lambda output, other: edit_record(
         record_path(output), lambda r: r.pop("fingerprint")),
     "holds no fingerprint"),
    ("link to /dev/zero",
     lambda output, other: replace_by_link(record_path(output), "/dev/zero"),
     "not a regular file"),
    ("larger than a record can be",
     lambda output, other: make_huge(record_path(output),
                                     MAX_RECORD_BYTES + 1),
     "larger than %d bytes" % MAX_RECORD_BYTES),
    ("truncated JSON",
     lambda output, other: record_path(output).write_bytes(
         record_path(output).read_bytes()[:40]),
     "cannot be read"),
]


@pytest.mark.parametrize("tamper, why", [case[1:] for case in REGIONAL_TAMPERING],
                         ids=[case[0] for case in REGIONAL_TAMPERING])
def test_a_regional_task_that_cannot_be_trusted_is_computed_again(
        tamper, why, two_catchments, regional_runs, tmp_path, client):
    (made, first), (other, other_run) = regional_runs[30], regional_runs[40]
    output = shutil.copytree(made, tmp_path / "results", symlinks=True)
    tamper(output, other)
    budget = 40 if why is None else 30

    with pytest.warns(RedoneTaskWarning) as caught:
        again = regional(two_catchments, output=output, client=client,
                         **{**REGIONAL, "budget": budget})

    messages = sorted(str(warning.message) for warning in caught
                      if warning.category is RedoneTaskWarning)
    redone = NAMES if why is None else NAMES[:1]
    assert [message.split(" ")[0] for message in messages] == [
        str(record_path(output, name)) for name in redone]
    if why is not None:
        assert messages[0].startswith(str(record_path(output)) + " " + why)
        assert messages[0].endswith(": its task is computed again")
    assert (again.computed, again.reused, again.recomputed) == (
        len(redone), len(NAMES) - len(redone), len(redone))
    expected = (other_run if why is None else first).dataset
    assert again.dataset["parameter_value"].equals(
        expected["parameter_value"])
    # Written anew in its place, never through a link left there.
    assert not record_path(output).is_symlink()
    assert json.loads(record_path(output).read_text())["catchment"] == \
        "alder"


def test_the_command_counts_what_it_computed_again(
        two_catchments, regional_runs, tmp_path, scheduler_address):
    output = shutil.copytree(regional_runs[30][0], tmp_path / "results")
    replace_by_link(record_path(output), "/dev/zero")

    finished = run_command(
        "regional", two_catchments, "--output", output, "--scheduler",
        scheduler_address, "--method", "dds", "--budget", 30, "--quiet",
        "--no-plot")

    assert finished.returncode == 0, finished.stderr
    assert finished.stdout.startswith(
        "1 calibrations run (1 recomputed: their task files were made by "
        "other options or data, or changed), 1 found done; results in ")
    assert finished.stderr == (
        "python3 -m tamru: %s not a regular file: its task is computed "
        "again\n" % record_path(output))


ENSEMBLE = dict(score="kge", threshold=-1e9, batch_size=4, progress=False)
SECOND = "runs-000000004-000000008.npz"


def edit_arrays(path, change):
    """Changes an array of a batch's file, its fingerprint kept."""
    with numpy.load(path) as stored:
        arrays = {key: stored[key] for key in stored.files}
    change(arrays)
    buffer = io.BytesIO()
    numpy.savez(buffer, **arrays)
    path.write_bytes(buffer.getvalue())


def double_scores(arrays):
    arrays["score_kge"] = arrays["score_kge"] * 2


# name, tamper(tasks), why the second batch is not trusted (None: both
# batches are computed again for other parameter sets).
ENSEMBLE_TAMPERING = [
    ("run.json removed, rerun with another sample seed",
     lambda tasks: os.remove(tasks.parent / "run.json"), None),
    ("batch copied over another",
     lambda tasks: shutil.copy(tasks / "runs-000000000-000000004.npz",
                               tasks / SECOND), OTHER_OPTIONS),
    ("score edited", lambda tasks: edit_arrays(tasks / SECOND,
                                               double_scores), CHANGED),
    ("link to /dev/zero",
     lambda tasks: replace_by_link(tasks / SECOND, "/dev/zero"),
     "not a regular file"),
    ("larger than a batch can be",
     lambda tasks: make_huge(tasks / SECOND, batch_file_limit(4, 600) + 1),
     "larger than %d bytes" % batch_file_limit(4, 600)),
    ("truncated archive",
     lambda tasks: (tasks / SECOND).write_bytes(
         (tasks / SECOND).read_bytes()[:100]), "cannot be read"),
]


@pytest.mark.parametrize("tamper, why", [case[1:] for case in ENSEMBLE_TAMPERING],
                         ids=[case[0] for case in ENSEMBLE_TAMPERING])
def test_an_ensemble_batch_that_cannot_be_trusted_is_computed_again(
        tamper, why, catchments, tmp_path, client):
    forcing = tamru.read_forcing(catchments / "alder" / "data.txt")
    output = tmp_path / "results"
    first = parameter_ensemble(latin_hypercube(8, seed=6), *forcing,
                               output=output, client=client, **ENSEMBLE)
    tamper(output / "tasks")
    sets = latin_hypercube(8, seed=6 if why is not None else 7)

    with pytest.warns(RedoneTaskWarning) as caught:
        again = parameter_ensemble(sets, *forcing, output=output,
                                   client=client, **ENSEMBLE)

    messages = [str(warning.message) for warning in caught
                if warning.category is RedoneTaskWarning]
    redone = 2 if why is None else 1
    assert len(messages) == redone
    if why is not None:
        assert messages[0].startswith(str(output / "tasks" / SECOND) + " "
                                      + why)
    assert (again.computed, again.reused, again.recomputed) == (
        redone, 2 - redone, redone)
    if why is not None:
        assert again.dataset.equals(first.dataset)


@pytest.mark.parametrize("arguments, refusal", [
    (["regional", "{cats}", "--output", "{cats}/alder"],
     "the results folder {cats}/alder is inside the catchments folder "
     "{cats}; give a results folder outside it"),
    (["regional", "{cats}", "--output", "{cats}/results"],
     "the results folder {cats}/results is inside the catchments folder "
     "{cats}; give a results folder outside it"),
    (["regional", "{cats}", "--output", "{link}/alder"],
     "the results folder {link}/alder is inside the catchments folder "
     "{cats}; give a results folder outside it"),
    (["ensemble", "{cats}/alder", "--members", "{members}", "--output",
      "{members}"],
     "the results folder {members} is the members folder {members}; give "
     "another results folder"),
    (["ensemble", "{cats}/alder", "--members", "{members}", "--output",
      "{members}/results"],
     "the results folder {members}/results is inside the members folder "
     "{members}; give a results folder outside it"),
    (["ensemble", "{cats}/alder", "--members", "{members}", "--output",
      "{root}"],
     "the members folder {members} is inside the results folder {root}; "
     "give a results folder apart from it"),
], ids=["output is a catchment", "output inside the catchments",
        "output inside them through a link", "output is the members",
        "output inside the members", "members inside the output"])
def test_folders_inside_folders_are_refused_before_anything_runs(
        arguments, refusal, catchments, tmp_path):
    root = tmp_path / "work"
    cats = shutil.copytree(catchments, root / "cats")
    (root / "members").mkdir()
    shutil.copy(cats / "alder" / "data.txt", root / "members" / "m1.txt")
    (tmp_path / "link").symlink_to(cats)
    names = dict(cats=cats, members=root / "members", root=root,
                 link=tmp_path / "link")
    before = sorted(os.walk(root))

    finished = run_command(*[argument.format(**names)
                             for argument in arguments], "--workers", 1)

    assert finished.returncode == 2
    assert finished.stdout == ""
    assert finished.stderr == "python3 -m tamru: %s\n" % refusal.format(
        **names)
    assert sorted(os.walk(root)) == before


def test_regional_refuses_its_results_inside_the_catchments(catchments,
                                                             tmp_path):
    with pytest.raises(NestedFolderError, match="inside the catchments "
                       "folder"):
        regional(catchments, output=catchments / "alder", progress=False)
