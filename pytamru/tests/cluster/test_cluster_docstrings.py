"""Every example in the cluster's docstrings runs on the test cluster (the
examples name it client), in a folder laid out as they expect: the example
catchment's data.txt and var.txt, a bounds.txt, two catchment folders and
two forcing members made from it."""

import shutil

import pytest

from docstrings import (docstring_tests, example_folder, module_names,
                        run_examples)

TESTS = docstring_tests(module_names("tamru.cluster"))


def test_the_examples_are_found():
    assert {"tamru.cluster", "tamru.cluster.regional_calibration",
            "tamru.cluster.ensemble", "tamru.cluster.plots"} <= set(TESTS)


def lay_out(folder):
    """The files the examples use, made from examples/."""
    examples = folder / "examples"
    for name in ("data.txt", "var.txt"):
        shutil.copy(examples / name, folder / name)
    (folder / "bounds.txt").write_text("upperTensionCapacity 10 40\n")
    for name in ("upper", "vale"):
        (folder / "catchments" / name).mkdir(parents=True)
        shutil.copy(examples / "data.txt",
                    folder / "catchments" / name / "data.txt")
    (folder / "members").mkdir()
    for k in range(2):
        shutil.copy(examples / "data.txt",
                    folder / "members" / ("member-%d.txt" % k))


@pytest.mark.parametrize("name", sorted(TESTS))
def test_docstring_examples(name, tmp_path, monkeypatch, examples, client):
    names = example_folder(tmp_path, examples)
    lay_out(tmp_path)
    monkeypatch.chdir(tmp_path)
    run_examples(TESTS[name], {**names, "client": client})
