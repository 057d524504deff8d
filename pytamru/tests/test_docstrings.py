"""Every example in the package's docstrings and in the manual's Python
page runs and shows what it says (the cluster's run in the cluster's
suite, beside its Dask cluster)."""

import pytest

from docstrings import (docstring_tests, example_folder, module_names,
                        page_test, run_examples)

TESTS = docstring_tests([name for name in module_names("tamru")
                         if not name.startswith("tamru.cluster")])


def test_the_examples_are_found():
    assert {"tamru", "tamru.periods", "tamru.scores.scores",
            "tamru.calibrate.calibrate", "tamru.forcing.read_forcing"} <= set(
        TESTS)


def test_the_python_page_of_the_manual(tmp_path, monkeypatch, examples):
    page = page_test(examples.parent / "docs" / "python.md")
    assert len(page.examples) >= 20
    example_folder(tmp_path, examples)
    monkeypatch.chdir(tmp_path)
    run_examples(page, {})


@pytest.mark.parametrize("name", sorted(TESTS))
def test_docstring_examples(name, tmp_path, monkeypatch, examples):
    names = example_folder(tmp_path, examples)
    monkeypatch.chdir(tmp_path)
    run_examples(TESTS[name], names)
