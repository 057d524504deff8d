"""Saved states: what a run carries from one step to the next, to go on
from later, as forecasts start from today's state.

>>> import tamru
>>> par = tamru.Parameters.read("examples/var.txt")
>>> q, state = tamru.simulate(par, [0, 12.5, 3, 0], [0.1] * 4,
...                           return_state=True)
>>> state.steps, state.values["free_water"] > 0
(4, True)
>>> state.write("state.txt")
>>> later = tamru.simulate(par, [0, 0], [0.1, 0.1],
...                        initial_state=tamru.State.read("state.txt"))

The state file is text (docs/states.md); its reading, writing and every
check of it are the C++ library's, the same as tamru-fit simulate's
--initial-state and --save-state: a state saved here goes on there, and
back, to the same bits.
"""

import os
import types

from . import _tamru
from .safe_write import write_text

#: The values a state holds, in the state file's order: a dict per value
#: with name, unit (UDUNITS-2), description and series (one number for
#: each lag of the unit hydrograph rather than one); those of the
#: snowpack, which follow them in the state of a run with snow only, are
#: SNOW_STATE_TABLE.
STATE_TABLE = tuple(row for row in _tamru.state_table() if not row["snow"])
SNOW_STATE_TABLE = tuple(row for row in _tamru.state_table() if row["snow"])

# A text that holds no state of the format this version reads, or a
# damaged one (a ValueError), e.g. "state.txt: cut short: the last line
# must be "end"".
StateFileError = _tamru.StateFileError


class State:
    """A run's state after its last step: give it as initial_state to
    simulate to go on from it, with the same parameters and catchment.

    Made by simulate(..., return_state=True), State.read(path), or
    State(text) from a state file's text (StateFileError when it holds
    none). Two states are equal when they hold the same bits.

    steps: the steps run since the parameters' initial moisture;
    continues_at: the time of the step it goes on with ("2021-06-22T00:00"),
    None when its steps had no dates; values: by the names of STATE_TABLE,
    a float each, a tuple for a series, and of SNOW_STATE_TABLE when the
    state holds a snowpack (snowpack); parameters_fingerprint and
    catchment_fingerprint: what a run that goes on from it must match.
    """

    __slots__ = ("_text", "steps", "continues_at", "parameters_fingerprint",
                 "catchment_fingerprint", "values")

    def __init__(self, text):
        if not isinstance(text, str):
            raise TypeError(f"State takes a state file's text, not "
                            f"{type(text).__name__}; State.read(path) reads "
                            f"a file")
        self._text = _tamru.state_text(text)
        contents = _tamru.state_contents(self._text)
        self.steps = contents["steps"]
        self.continues_at = contents["continues_at"]
        self.parameters_fingerprint = contents["parameters_fingerprint"]
        self.catchment_fingerprint = contents["catchment_fingerprint"]
        self.values = types.MappingProxyType({
            name: tuple(value) if isinstance(value, list) else value
            for name, value in contents["values"].items()})

    @classmethod
    def read(cls, path):
        """The state in a state file; StateFileError when it holds none."""
        return cls(_tamru.read_state_file(os.fspath(path)))

    def to_text(self):
        """The state file's text, every number in its shortest exact
        spelling."""
        return self._text

    def write(self, path):
        """Writes the state file, whole or not at all (see
        tamru.safe_write)."""
        write_text(path, self._text)

    def __eq__(self, other):
        if not isinstance(other, State):
            return NotImplemented
        return self._text == other._text

    def __hash__(self):
        return hash(self._text)

    @property
    def snowpack(self):
        """Whether the state holds a snowpack (that of a run with snow)."""
        return SNOW_STATE_TABLE[0]["name"] in self.values

    def __repr__(self):
        pack = "".join(f", {row['name']}={self.values[row['name']]!r}"
                       for row in SNOW_STATE_TABLE if self.snowpack)
        return (f"State(steps={self.steps}, "
                f"continues_at={self.continues_at!r}{pack})")
