"""Writing a file without ever leaving half of it, and without writing over
an input.

>>> write_text("var-calibrated.txt", "20\\n")

A regular file is written to a hidden temporary file beside it, which then
replaces it in one rename: a reader sees the old file or the whole new
one, and a write that fails leaves the old file and no temporary behind.
A symbolic link is followed and its target replaced (the link stays); an
existing file keeps its permissions; a device or a FIFO (``/dev/null``) is
written straight through, since it cannot be replaced; a folder is
refused.
"""

import os
import stat
import tempfile
import uuid


class SameFileError(ValueError):
    """An output that is the same file as an input or as another output."""


def refuse_same_file(outputs, inputs=None):
    """SameFileError when an output is, on disk, the same file as an input
    or as another output (compared by device and inode, so that links and
    other spellings of a path count). Paths that do not exist yet are
    distinct from everything.

    outputs, inputs: {what: path}, e.g. {"--output": "var.txt"}.

    >>> refuse_same_file({"the picture": "data.txt"},
    ...                  {"the forcing": "data.txt"})
    Traceback (most recent call last):
    SameFileError: the picture data.txt is the same file as the forcing \
data.txt
    """
    seen = [(what, path, _identity(path))
            for what, path in (inputs or {}).items()]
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
    """Writes the bytes `content` to path, whole or not at all."""
    def fill(temporary):
        with open(temporary, "wb") as out:
            out.write(content)
    write_with(path, fill)


def write_text(path, text):
    """Writes the text (UTF-8) to path, whole or not at all."""
    write_bytes(path, text.encode())


def write_with(path, fill):
    """Has fill(temporary_path) write the whole file, then puts it at path
    (see the module's description). For writers that take a path, such
    as NetCDF and matplotlib: they must not take the file type from the
    temporary's name."""
    target = os.path.realpath(path)
    try:
        status = os.stat(target)
    except FileNotFoundError:
        status = None
    if status is not None and stat.S_ISDIR(status.st_mode):
        raise IsADirectoryError("%s is a folder, not a file" % path)
    if status is not None and not stat.S_ISREG(status.st_mode):
        _write_through(target, fill)
        return
    temporary = _temporary_beside(target)
    try:
        fill(temporary)
        _sync(temporary)
        if status is not None:
            os.chmod(temporary, stat.S_IMODE(status.st_mode))
        os.replace(temporary, target)
    except BaseException:
        _remove_quietly(temporary)
        raise


def _temporary_beside(target):
    """A new empty file in the target's folder, hidden so that a listing
    of results never shows it, created with the permissions a new file
    gets (the umask applied)."""
    folder, name = os.path.split(target)
    temporary = os.path.join(folder, ".%s.%s.tmp" % (name, uuid.uuid4().hex))
    os.close(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666))
    return temporary


def _write_through(target, fill):
    """A device or a FIFO: the content is made apart, then copied into it."""
    with tempfile.TemporaryDirectory() as folder:
        made = os.path.join(folder, "content")
        fill(made)
        with open(made, "rb") as content, open(target, "wb") as out:
            while True:
                block = content.read(1 << 20)
                if not block:
                    break
                out.write(block)


def _sync(path):
    with open(path, "rb+") as written:
        os.fsync(written.fileno())


def _remove_quietly(path):
    try:
        os.remove(path)
    except OSError:
        pass
