"""Writing a file without ever leaving half of it, and without writing over
an input.

>>> write_text("var-calibrated.txt", "20\\n")

The write is the library's, the same as tamru-fit's: a regular file is
written to a temporary file beside it, which then replaces it in one
rename, so that a reader sees the old file or the whole new one, and a
write that fails leaves the old file and no temporary behind. A symbolic
link is followed and its target replaced (the link stays); an existing
file keeps its permissions; a device or a FIFO (``/dev/null``) is written
straight through, since it cannot be replaced; a folder is refused
(OSError).
"""

import os
import tempfile

from . import _tamru


class SameFileError(ValueError):
    """An output that is the same file as an input or as another output."""


def refuse_same_file(outputs, inputs=None):
    """SameFileError when an output is, on disk, the same file as an input
    or as another output (compared by device and inode, so that links and
    other spellings of a path count). Paths that do not exist yet are
    distinct from everything.

    outputs, inputs: {what: path}, e.g. {"--output": "var.txt"}; an input
    of path None is left out.

    >>> refuse_same_file({"the picture": "examples/data.txt"},
    ...                  {"the forcing": "examples/./data.txt"})
    Traceback (most recent call last):
    tamru.safe_write.SameFileError: the picture examples/data.txt is the \
same file as the forcing examples/./data.txt
    """
    seen = [(what, path, _identity(path))
            for what, path in (inputs or {}).items() if path is not None]
    for what, path in outputs.items():
        identity = _identity(path)
        for other, other_path, other_identity in seen:
            if identity is not None and identity == other_identity:
                raise SameFileError("%s %s is the same file as %s %s"
                                    % (what, path, other, other_path))
        seen.append((what, path, identity))


def _identity(path):
    try:
        status = os.stat(path)
    except OSError:
        return None
    return status.st_dev, status.st_ino


def write_bytes(path, content):
    """Writes the bytes `content` to path, whole or not at all, by the
    library's safe write."""
    _tamru.write_file_atomically(os.fspath(path), content)


def write_text(path, text):
    """Writes the text (UTF-8) to path, whole or not at all."""
    write_bytes(path, text.encode())


def write_with(path, fill):
    """Has fill(temporary_path) write the whole file (for writers that take
    a path, such as NetCDF and matplotlib: they must not take the file type
    from the temporary's name), then puts it at path by the library's safe
    write. The file is made in a private temporary folder, so that nothing
    half-made is ever beside the target."""
    with tempfile.TemporaryDirectory(prefix="tamru-write-") as folder:
        made = os.path.join(folder, "content")
        fill(made)
        with open(made, "rb") as content:
            write_bytes(path, content.read())
