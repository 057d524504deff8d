"""The forcing members of a forcing ensemble: every forcing file of a
folder, one member each.

>>> members = read_members("members")
>>> members.names, members.precipitation.shape
(['member-0.txt', 'member-1.txt'], (2, 1008))
"""

import os
import typing

import numpy as np

from ..forcing import read_forcing
from .results import Failure


class Members(typing.NamedTuple):
    """The forcing members of a folder: their names, precipitation and
    evaporation (one row a member), the observed discharge of the first,
    the time of the first member's first step (None without dates), the
    files that could not be used, and every member's air temperature
    (None for a member without one)."""

    names: list
    precipitation: np.ndarray
    evaporation: np.ndarray
    observed: np.ndarray
    start: typing.Any
    failures: list
    temperature: list


def read_members(folder, start=None, columns=None, **reading):
    """Every forcing file of `folder` (by name, hidden files left out) as
    one member, read as tamru.read_forcing reads it with start, columns
    and its other keywords (pet=, latitude=, ...). A file that cannot be
    read, or whose step count differs from the first member's, is a
    failure and left out."""
    names, forcings, failures = [], [], []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.startswith(".") or not os.path.isfile(path):
            continue
        try:
            forcing = read_forcing(path, start=start, columns=columns,
                                   **reading)
        except (ValueError, OSError) as error:
            failures.append(Failure(name, str(error)))
            continue
        if forcings and len(forcing.observed) != len(forcings[0].observed):
            failures.append(Failure(name, "%d steps, the member %s has %d"
                                    % (len(forcing.observed), names[0],
                                       len(forcings[0].observed))))
            continue
        names.append(name)
        forcings.append(forcing)
    if not forcings:
        raise ValueError("%s: no forcing file could be read" % folder)
    return Members(names, np.array([f.precipitation for f in forcings]),
                   np.array([f.evaporation for f in forcings]),
                   forcings[0].observed, forcings[0].start, failures,
                   [f.temperature for f in forcings])
