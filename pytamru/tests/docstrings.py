"""Docstring examples as tests: every example of a module runs, in a
folder that holds the shipped example catchment as examples/, with the
names the package's front page defines (tamru, forcing, par, q)."""

import doctest
import importlib
import io
import pkgutil
import shutil

import tamru

FLAGS = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE


def page_test(path):
    """The examples of a page of the manual, as one DocTest."""
    text = path.read_text(encoding="utf-8")
    return doctest.DocTestParser().get_doctest(text, {}, path.name,
                                               str(path), 0)


def module_names(prefix):
    """The package's modules whose names start with prefix."""
    names = ["tamru"] + [module.name for module in pkgutil.walk_packages(
        tamru.__path__, "tamru.")]
    return [name for name in names if name.startswith(prefix)]


def docstring_tests(names):
    """{test name: DocTest} of every docstring with examples in the
    modules `names`."""
    finder = doctest.DocTestFinder()
    return {test.name: test for name in names
            for test in finder.find(importlib.import_module(name), name)
            if test.examples}


def example_folder(folder, examples):
    """folder with a copy of the example catchment as examples/; returns
    the front page's names, made from it."""
    shutil.copytree(examples, folder / "examples",
                    ignore=shutil.ignore_patterns("*.png"))
    forcing = tamru.read_forcing(folder / "examples" / "data.txt")
    par = tamru.Parameters.read(folder / "examples" / "var.txt")
    return {"tamru": tamru, "forcing": forcing, "par": par,
            "parameters": par,
            "q": tamru.simulate(par, forcing.precipitation,
                                forcing.evaporation)}


def run_examples(test, names):
    """Runs a docstring's examples with names added; fails with doctest's
    report of every example that did not give what it shows."""
    test.globs.update(names)
    report = io.StringIO()
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    result = runner.run(test, out=report.write)
    assert result.failed == 0, report.getvalue()
    assert result.attempted == len(test.examples)
