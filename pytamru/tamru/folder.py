"""A catchment's folder as every door reads it: the names of its files
come from the library, as does which of them a folder holds.

>>> FOLDER_FILE_NAMES["forcing"], FOLDER_FILE_NAMES["parameters"]
('data.txt', 'var.txt')
"""

import os

from . import _tamru

#: The folder's file names by role: forcing, parameters, catchment,
#: bounds, result (tamru's discharge) and calibrated (tamru-fit
#: calibrate's best parameters).
FOLDER_FILE_NAMES = dict(_tamru.folder_file_names)


def folder_files(folder, **chosen):
    """The paths of the forcing, parameters, catchment and bounds files of
    `folder` (the last two None when the folder has none), each one given
    in `chosen` by role taking the folder's file's place."""
    return _tamru.folder_files(os.fspath(folder), **{
        role: os.fspath(path) for role, path in chosen.items() if path})
