"""The 14 model parameters as a named value, and the parameter file (var.txt).

>>> from tamru import Parameters
>>> par = Parameters.read("examples/var.txt")
>>> par.upper_tension_capacity
20.0
>>> par.replace(upper_tension_capacity=25.5).write("var-wetter.txt")
>>> Parameters.read("var-wetter.txt").upper_tension_capacity
25.5

The file reads and writes go through the C++ library that tamru itself
uses: a file tamru reads gives the same doubles here, and a file written
here (every value in its shortest exact spelling) gives tamru the same
doubles back.
"""

import collections
import collections.abc
import numbers
import os
import re

from . import _tamru
from .safe_write import write_text

# The library's parameter table: one dict a parameter, in the order of the
# parameter file (name, unit, default_bounds, domain, description), the
# model's; the snow routine's, which follow them in a file with snow, are
# SNOW_PARAMETER_TABLE.
PARAMETER_TABLE = tuple(row for row in _tamru.parameter_table()
                        if not row["snow"])
SNOW_PARAMETER_TABLE = tuple(row for row in _tamru.parameter_table()
                             if row["snow"])


def snake_case(name):
    """The Python spelling of a parameter's name: the one rule from the
    table's name (that of files and outputs) to an attribute's.

    >>> snake_case("freeWaterCapacity")
    'free_water_capacity'
    """
    return re.sub(r"([A-Z])", lambda upper: "_" + upper.group(1).lower(),
                  name)


# The names of files and outputs (bounds files, reports, NetCDF and CSV
# results), and the attributes' spelling derived from them.
FILE_NAMES = tuple(row["name"] for row in PARAMETER_TABLE)
PARAMETER_NAMES = tuple(map(snake_case, FILE_NAMES))
# Their units, UDUNITS-2 ("1" for a share or a ratio).
PARAMETER_UNITS = tuple(row["unit"] for row in PARAMETER_TABLE)
# The snow routine's names and units, the same way.
SNOW_FILE_NAMES = tuple(row["name"] for row in SNOW_PARAMETER_TABLE)
SNOW_PARAMETER_NAMES = tuple(map(snake_case, SNOW_FILE_NAMES))
SNOW_PARAMETER_UNITS = tuple(row["unit"] for row in SNOW_PARAMETER_TABLE)


def run_file_names(snow=False):
    """The file names of a run's parameters: the model's, then with snow
    the snow routine's, as a parameter file with snow holds them."""
    return FILE_NAMES + (SNOW_FILE_NAMES if snow else ())


def run_parameter_names(snow=False):
    """The Python names of run_file_names(snow), in its order."""
    return PARAMETER_NAMES + (SNOW_PARAMETER_NAMES if snow else ())


def run_parameter_units(snow=False):
    """The units of run_file_names(snow), in its order."""
    return PARAMETER_UNITS + (SNOW_PARAMETER_UNITS if snow else ())


class InputFileError(ValueError):
    """An input file with problems; the message holds tamru's own lines.

    ``problems`` lists the lines, each ``"<file>: <what>; <consequence>"``.
    """

    def __init__(self, problems):
        self.problems = list(problems)
        super().__init__("\n".join(self.problems))


class ParameterFileError(InputFileError):
    """A parameter file that could not be read in full, e.g.
    ``var.txt: parameter 10 of 14 could not be read: end of file;
    parameters 10 to 14 are 0``."""


def parameter_index(name):
    """The position (0 to 13) of a parameter given by its Python name.

    >>> parameter_index("free_water_capacity")
    8
    """
    try:
        return PARAMETER_NAMES.index(name)
    except ValueError:
        pass
    hint = ""
    if name in FILE_NAMES:
        hint = f" (in Python: {PARAMETER_NAMES[FILE_NAMES.index(name)]!r})"
    raise ValueError(f"unknown parameter {name!r}{hint}; the parameters are "
                     + ", ".join(PARAMETER_NAMES))


def real_number(what, value):
    """value as a float when it is a real number; TypeError otherwise."""
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return float(value)
    raise TypeError(f"{what} must be a number, not {value!r}")


_Fields = collections.namedtuple("_Fields", PARAMETER_NAMES)


class Parameters(_Fields):
    """The 14 model parameters, by name or in the order of the parameter file.

    Build it from keywords, from a sequence of 14 numbers, or read it:

    >>> par = Parameters(impervious_fraction=0.02, initial_moisture_ratio=0.6,
    ...                  upper_tension_capacity=20, lower_tension_capacity=60,
    ...                  deep_tension_capacity=40, tension_curve_exponent=0.3,
    ...                  evaporation_factor=0.9, deep_evaporation_factor=0.1,
    ...                  free_water_capacity=20, free_water_curve_exponent=1.2,
    ...                  interflow_outflow_rate=0.4,
    ...                  groundwater_outflow_rate=0.1,
    ...                  groundwater_recession=0.99, interflow_recession=0.8)
    >>> par == Parameters([0.02, 0.6, 20, 60, 40, 0.3, 0.9, 0.1, 20, 1.2,
    ...                    0.4, 0.1, 0.99, 0.8])
    True
    >>> par.replace(free_water_capacity=30).free_water_capacity
    30.0

    It is a tuple of 14 floats in file order. A wrong count or an unknown
    name is a ValueError, a value that is not a number a TypeError.
    """

    __slots__ = ()

    def __new__(cls, *values, **named):
        if values and named:
            raise TypeError("give the parameters by position or by name, "
                            "not both")
        if len(values) == 1 and not isinstance(values[0], numbers.Real):
            if isinstance(values[0], (str, bytes, os.PathLike)):
                raise TypeError("Parameters takes numbers; "
                                "Parameters.read(path) reads a parameter file")
            values = tuple(values[0])
        if named:
            values = cls._ordered(named)
        if len(values) != len(PARAMETER_NAMES):
            raise ValueError(f"the model has {len(PARAMETER_NAMES)} "
                             f"parameters, {len(values)} given")
        return super().__new__(
            cls, *(real_number(name, value)
                   for name, value in zip(PARAMETER_NAMES, values)))

    @staticmethod
    def _ordered(named):
        for name in named:
            parameter_index(name)
        missing = [name for name in PARAMETER_NAMES if name not in named]
        if missing:
            raise ValueError("missing parameters: " + ", ".join(missing))
        return tuple(named[name] for name in PARAMETER_NAMES)

    @classmethod
    def _make(cls, iterable):
        return cls(iterable)

    def _replace(self, **changes):
        return type(self)(**{**self._asdict(), **changes})

    replace = _replace

    @classmethod
    def coerce(cls, value):
        """Parameters as they are, or built from a sequence or a mapping."""
        if isinstance(value, cls):
            return value
        if isinstance(value, collections.abc.Mapping):
            return cls(**value)
        return cls(value)

    @classmethod
    def read(cls, path):
        """The parameters of a parameter file, read as tamru reads them.

        Raises ParameterFileError with tamru's wording when the file cannot
        be opened or holds fewer than 14 numbers.
        """
        values, problems = _tamru.read_parameter_file(os.fspath(path))
        if problems:
            raise ParameterFileError(problems)
        return cls(values)

    def to_text(self):
        """The parameter file's text: one value a line, shortest exact.

        >>> print(Parameters([0.1] * 13 + [1 / 3]).to_text().splitlines()[-1])
        0.3333333333333333
        """
        return _tamru.format_parameters(tuple(self))

    def write(self, path):
        """Writes the parameter file that tamru reads as these doubles,
        whole or not at all (see tamru.safe_write)."""
        write_text(path, self.to_text())


def with_snow(values):
    """(Parameters, snow values) of a run with snow, from the 21 numbers of
    a parameter file with snow (the model's 14, then the snow routine's 7,
    in SNOW_PARAMETER_TABLE's order) or a mapping by Python name of them
    all. A wrong count or an unknown name is a ValueError, a value that is
    not a number a TypeError; the library checks the domains.

    >>> par, snow = with_snow([0.1] * 14 + [1, 0, 2, 0, 0.05, 0, 1])
    >>> len(par), snow[:3]
    (14, (1.0, 0.0, 2.0))
    """
    names = PARAMETER_NAMES + SNOW_PARAMETER_NAMES
    if isinstance(values, str) or not isinstance(
            values, (collections.abc.Mapping, collections.abc.Iterable)):
        raise TypeError(f"the parameters of a run with snow are 21 numbers "
                        f"or a mapping by name, not {values!r}")
    if isinstance(values, collections.abc.Mapping):
        unknown = [name for name in values if name not in names]
        missing = [name for name in names if name not in values]
        if unknown or missing:
            raise ValueError("a run with snow takes the parameters "
                             + ", ".join(names) + "; "
                             + "; ".join(filter(None, [
                                 unknown and "unknown: " + ", ".join(unknown),
                                 missing and "missing: " + ", ".join(missing)])))
        values = [values[name] for name in names]
    values = tuple(values)
    if len(values) != len(names):
        raise ValueError(f"a run with snow has {len(names)} parameters (the "
                         f"model's {len(PARAMETER_NAMES)}, then the snow "
                         f"routine's {len(SNOW_PARAMETER_NAMES)}), "
                         f"{len(values)} given")
    count = len(PARAMETER_NAMES)
    return Parameters(values[:count]), tuple(
        real_number(name, value)
        for name, value in zip(SNOW_PARAMETER_NAMES, values[count:]))


def read_with_snow(path):
    """The 21 numbers of a parameter file with snow (the model's, then the
    snow routine's), read as tamru-fit --snow reads it; ParameterFileError
    with tamru's wording when the file cannot be opened or holds fewer."""
    values, problems = _tamru.read_parameter_file(os.fspath(path), snow=True)
    if problems:
        raise ParameterFileError(problems)
    return tuple(values)
