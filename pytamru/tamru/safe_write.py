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


class UnwritableOutputError(ValueError):
    """An output that cannot be written where it is asked for: a folder, or
    a file in a folder that does not exist or cannot be written."""


def _files(named):
    return [(what, None if path is None else os.fspath(path))
            for what, path in (named or {}).items()]


def refuse_same_file(outputs, inputs=None):
    """SameFileError when an output is, on disk, the same file as an input
    or as another output, by the library's check that tamru-fit makes
    (links and other spellings of a path count; a device such as /dev/null
    is written straight through and clashes with nothing).

    outputs, inputs: {what: path}, e.g. {"--output": "var.txt"}; a path
    of None is left out.

    >>> refuse_same_file({"the picture": "examples/data.txt"},
    ...                  {"the forcing": "examples/./data.txt"})
    Traceback (most recent call last):
    tamru.safe_write.SameFileError: the picture examples/data.txt is the \
same file as the forcing examples/./data.txt: it would be overwritten
    """
    clash = _tamru.output_clash(_files(inputs), _files(outputs))
    if clash is not None:
        raise SameFileError(clash)


def refuse_unwritable(outputs):
    """UnwritableOutputError naming the first output (outputs: {what:
    path}) that cannot be written, by the library's check: found before
    any work, not after it."""
    why = _tamru.unwritable_output(_files(outputs))
    if why is not None:
        raise UnwritableOutputError(why)


def refuse_unwritable_folder(what, folder):
    """UnwritableOutputError when the results folder `folder` (None: none;
    `what`: "--output") cannot be made or written, by the library's check:
    a file in its place, or a parent folder missing or not writable."""
    why = (None if folder is None
           else _tamru.unwritable_folder(what, os.fspath(folder)))
    if why is not None:
        raise UnwritableOutputError(why)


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
