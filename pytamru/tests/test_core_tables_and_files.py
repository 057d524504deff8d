"""The compiled module's parameter table, folder convention and safe write,
and the forcing reader's warnings."""
import os
import stat

import pytest

import tamru
from tamru import _tamru


def test_parameter_table_follows_the_parameter_file():
    rows = [row for row in _tamru.parameter_table() if not row["snow"]]
    assert [row["name"] for row in rows] == _tamru.parameter_names()
    assert [row["default_bounds"] for row in rows] == [
        tuple(r) for r in _tamru.default_bounds()]
    share = rows[0]["domain"]
    assert (share["lower"], share["upper"], share["text"]) == (0, 1, "[0, 1)")
    assert rows[2]["unit"] == "mm"


def test_bounds_outside_a_domain_are_refused(synthetic_forcing):
    ranges = _tamru.default_bounds()
    ranges[8] = (0.0, 60.0)
    with pytest.raises(ValueError, match=r"freeWaterCapacity 0 is outside "
                                         r"its domain \(0, inf\)"):
        _tamru.calibrate(*synthetic_forcing, ranges, 0, 9, None, "kge",
                         "dds", 1, 1, 10, None, None, None)


@pytest.fixture
def synthetic_forcing():
    return [0.0] * 10, [0.0] * 10, [float(k) for k in range(10)]


def test_folder_files(tmp_path):
    files = _tamru.folder_files(str(tmp_path))
    assert files == {"forcing": str(tmp_path / "data.txt"),
                     "parameters": str(tmp_path / "var.txt"),
                     "catchment": None, "bounds": None}
    (tmp_path / "bounds.txt").write_text("imperviousFraction 0.02\n")
    os.symlink("gone.txt", tmp_path / "catchment.txt")
    files = _tamru.folder_files(str(tmp_path), bounds="b.txt")
    assert files["catchment"] == str(tmp_path / "catchment.txt")
    assert files["bounds"] == "b.txt"


def test_write_file_atomically_follows_links_and_keeps_the_mode(tmp_path):
    target = tmp_path / "target.txt"
    target.write_text("old\n")
    target.chmod(0o600)
    os.symlink("target.txt", tmp_path / "link")
    _tamru.write_file_atomically(str(tmp_path / "link"), "new\n")
    assert (tmp_path / "link").is_symlink()
    assert target.read_text() == "new\n"
    assert stat.S_IMODE(target.stat().st_mode) == 0o600
    assert sorted(p.name for p in tmp_path.iterdir()) == ["link",
                                                          "target.txt"]
    with pytest.raises(OSError):
        _tamru.write_file_atomically(str(tmp_path), "x")


def test_values_running_into_each_other_warn(tmp_path):
    (tmp_path / "data.txt").write_text("2\n0 0 1\n0 0-2\n")
    with pytest.warns(UserWarning, match=r"value 6 \(evaporation of step 2\) "
                                         r"runs into the next value"):
        forcing = tamru.read_forcing(tmp_path / "data.txt")
    assert list(forcing.evaporation) == [0, 0]
    assert list(forcing.observed) == [1, -2]
    (tmp_path / "data.txt").write_text("2.0\n0 0 1\n0 0 2\n")
    with pytest.warns(UserWarning, match=r"step count \(value 1\)"):
        forcing = tamru.read_forcing(tmp_path / "data.txt", strict=False)
    assert len(forcing.precipitation) == 0
