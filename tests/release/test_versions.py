"""One version: the project's (CMakeLists.txt), in the changelog and the
citation file, and the same text from every door of a build; the commit
of a git checkout added to it, and nothing added to a tree without one."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

SOURCE = pathlib.Path(os.environ["TAMRU_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["TAMRU_BUILD_DIR"])
VERSION_SCRIPT = SOURCE / "cmake" / "TamruVersion.cmake"


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(tamru VERSION (\d+\.\d+\.\d+)", text).group(1)


def newest_changelog_section():
    text = (SOURCE / "CHANGELOG.md").read_text()
    match = re.search(r"^## (\d+\.\d+\.\d+) \((\d{4}-\d\d-\d\d)\)$", text,
                      re.MULTILINE)
    return match.group(1), match.group(2)


def citation_field(name):
    text = (SOURCE / "CITATION.cff").read_text()
    return re.search(rf"^{name}: (\S+)$", text, re.MULTILINE).group(1)


def test_changelog_and_citation_name_the_project_version():
    version, date = newest_changelog_section()
    assert version == project_version()
    assert citation_field("version") == project_version()
    assert citation_field("date-released") == date
    assert citation_field("cff-version") == "1.2.0"
    assert citation_field("license") == "MIT"


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, check=True,
                          **options).stdout.strip()


def doors():
    """The version each door of the build reports."""
    fit = os.environ["TAMRU_FIT_BINARY"]
    python = {**os.environ, "PYTHONPATH": str(BUILD / "pytamru")}
    man = (BUILD / "man" / "tamru-fit.1").read_text()
    return {
        "tamru-fit --version": run(fit, "--version").removeprefix("tamru-fit "),
        "tamru-fit score --help": run(fit, "score", "--help").splitlines()[-1]
        .removeprefix("tamru-fit "),
        "python3 -m tamru --version": run(
            sys.executable, "-m", "tamru", "--version", env=python)
        .removeprefix("python3 -m tamru "),
        "tamru.__version__": run(
            sys.executable, "-c", "import tamru; print(tamru.__version__)",
            env=python),
        "tamru-fit.1": re.search(r'^\.TH .* "tamru-fit (\S+)"', man,
                                 re.MULTILINE).group(1),
    }


def test_every_door_reports_the_same_version():
    reported = doors()
    assert len(set(reported.values())) == 1, reported
    version = reported["tamru-fit --version"]
    plain = re.escape(project_version())
    assert re.fullmatch(plain + r"(\+g[0-9a-f]{7,}(\.dirty)?)?", version)


def version_of(tree, header):
    subprocess.run(["cmake", f"-DTAMRU_SOURCE_DIR={tree}",
                    "-DTAMRU_PLAIN_VERSION=1.2.3", f"-DTAMRU_HEADER={header}",
                    "-P", str(VERSION_SCRIPT)], check=True)
    return re.search(r'TAMRU_VERSION_TEXT "(.*)"', header.read_text()).group(1)


def git(tree, *arguments):
    return run("git", "-C", str(tree), "-c", "user.name=t",
               "-c", "user.email=t@localhost", *arguments)


@pytest.fixture
def checkout(tmp_path):
    tree = tmp_path / "tree"
    tree.mkdir()
    (tree / "a.txt").write_text("one\n")
    git(tree, "init", "-q")
    git(tree, "add", "a.txt")
    git(tree, "commit", "-q", "-m", "first")
    return tree


def test_a_tree_without_git_gives_the_plain_version(tmp_path):
    tree = tmp_path / "unpacked"
    tree.mkdir()
    assert version_of(tree, tmp_path / "v.h") == "1.2.3"


def test_an_exported_tree_inside_another_checkout_is_not_its_commit(
        checkout, tmp_path):
    inner = checkout / "exported"
    inner.mkdir()
    assert version_of(inner, tmp_path / "v.h") == "1.2.3"


def test_a_checkout_gives_its_commit_and_whether_it_changed(checkout,
                                                            tmp_path):
    header = tmp_path / "v.h"
    first = git(checkout, "rev-parse", "--short=7", "HEAD")
    assert version_of(checkout, header) == f"1.2.3+g{first}"
    (checkout / "a.txt").write_text("two\n")
    assert version_of(checkout, header) == f"1.2.3+g{first}.dirty"
    # A file git does not track leaves the version clean.
    git(checkout, "commit", "-q", "-am", "second")
    (checkout / "untracked.txt").write_text("")
    second = git(checkout, "rev-parse", "--short=7", "HEAD")
    assert version_of(checkout, header) == f"1.2.3+g{second}"


def test_an_unchanged_version_leaves_the_header_alone(checkout, tmp_path):
    """So that a build with nothing new compiles nothing again."""
    header = tmp_path / "v.h"
    version_of(checkout, header)
    os.utime(header, ns=(0, 0))
    version_of(checkout, header)
    assert header.stat().st_mtime_ns == 0
