"""Every file the package writes goes through one safe write: whole or not
at all, through symbolic links, keeping permissions, never over an
input."""

import os
import stat

import numpy
import pytest

import tamru
from tamru.safe_write import (SameFileError, refuse_same_file, write_bytes,
                              write_with)


def entries(folder):
    return sorted(os.listdir(folder))


def test_a_new_file_gets_the_permissions_of_the_umask(tmp_path):
    old = os.umask(0o027)
    try:
        write_bytes(tmp_path / "new.txt", b"1\n")
    finally:
        os.umask(old)
    assert stat.S_IMODE(os.stat(tmp_path / "new.txt").st_mode) == 0o640
    assert entries(tmp_path) == ["new.txt"]


@pytest.mark.parametrize("mode", [0o600, 0o644, 0o755])
def test_an_existing_file_keeps_its_permissions(tmp_path, mode):
    path = tmp_path / "var.txt"
    path.write_bytes(b"old\n")
    path.chmod(mode)
    write_bytes(path, b"new\n")
    assert path.read_bytes() == b"new\n"
    assert stat.S_IMODE(path.stat().st_mode) == mode


def test_a_symbolic_link_is_followed_and_stays(tmp_path):
    (tmp_path / "target").mkdir()
    target = tmp_path / "target" / "var.txt"
    target.write_bytes(b"old\n")
    target.chmod(0o600)
    link = tmp_path / "link.txt"
    link.symlink_to(target)
    write_bytes(link, b"new\n")
    assert link.is_symlink() and os.readlink(link) == str(target)
    assert target.read_bytes() == b"new\n"
    assert stat.S_IMODE(target.stat().st_mode) == 0o600
    assert entries(tmp_path / "target") == ["var.txt"]


def test_a_device_is_written_through():
    write_bytes("/dev/null", b"discarded\n")
    assert stat.S_ISCHR(os.stat("/dev/null").st_mode)


def test_a_folder_is_refused(tmp_path):
    with pytest.raises(IsADirectoryError):
        write_bytes(tmp_path, b"x")


def test_a_failed_write_keeps_the_old_file_and_leaves_nothing(tmp_path):
    path = tmp_path / "result.nc"
    path.write_bytes(b"old")

    def fail(temporary):
        with open(temporary, "wb") as out:
            out.write(b"half")
        raise RuntimeError("disk full")

    for stop in (fail, lambda temporary: (_ for _ in ()).throw(
            KeyboardInterrupt)):
        with pytest.raises((RuntimeError, KeyboardInterrupt)):
            write_with(path, stop)
        assert path.read_bytes() == b"old"
        assert entries(tmp_path) == ["result.nc"]


@pytest.mark.parametrize("make_output, refused", [
    (lambda folder: folder / "data.txt", True),
    (lambda folder: _symlink(folder / "data.txt", folder / "link"), True),
    (lambda folder: _hard_link(folder / "data.txt", folder / "hard"), True),
    (lambda folder: folder / "sub" / ".." / "data.txt", True),
    (lambda folder: folder / "other.txt", False),
    (lambda folder: folder / "not-yet.txt", False),
])
def test_an_output_that_is_an_input_is_refused(tmp_path, make_output,
                                               refused):
    (tmp_path / "sub").mkdir()
    (tmp_path / "data.txt").write_text("3\n")
    (tmp_path / "other.txt").write_text("")
    output = make_output(tmp_path)
    check = lambda: refuse_same_file(  # noqa: E731
        {"the output": output}, {"the forcing": tmp_path / "data.txt",
                                 "the bounds": tmp_path / "none.txt"})
    if refused:
        with pytest.raises(SameFileError, match="is the same file as the "
                           "forcing"):
            check()
    else:
        check()


def test_two_outputs_that_are_one_file_are_refused(tmp_path):
    (tmp_path / "a.png").write_text("")
    _symlink(tmp_path / "a.png", tmp_path / "b.png")
    with pytest.raises(SameFileError, match="the trace .*b.png is the same "
                       "file as the picture"):
        refuse_same_file({"the picture": tmp_path / "a.png",
                          "the trace": tmp_path / "b.png"})


def _symlink(target, link):
    link.symlink_to(target)
    return link


def _hard_link(target, link):
    os.link(target, link)
    return link


def test_parameters_and_pictures_go_through_it(tmp_path, example_parameters):
    par = tmp_path / "var.txt"
    par.write_text("old\n")
    par.chmod(0o600)
    link = tmp_path / "link.txt"
    link.symlink_to(par)
    example_parameters.write(link)
    assert tamru.Parameters.read(par) == example_parameters
    assert stat.S_IMODE(par.stat().st_mode) == 0o600 and link.is_symlink()

    figure = tamru.plot_hydrograph(None, [1.0, 2.0], [1.5, 2.5])
    picture = tmp_path / "hydrograph.svg"
    picture.write_text("old")
    picture.chmod(0o640)
    tamru.plot_trace({"evaluation": numpy.arange(1, 3),
                      "value": [0.1, 0.2], "best": [0.1, 0.2]},
                     path=picture)
    assert picture.read_bytes().startswith(b"<?xml")
    assert stat.S_IMODE(picture.stat().st_mode) == 0o640
    assert figure is not None
    assert entries(tmp_path) == ["hydrograph.svg", "link.txt", "var.txt"]
