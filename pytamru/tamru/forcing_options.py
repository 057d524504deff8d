"""The forcing options of the command line, as tamru-fit has them: which
file, the start time that dates data.txt, and a dated file's columns."""

from . import _tamru
from .forcing import read_forcing


def add_forcing_options(parser, forcing_help):
    """Adds --forcing (described by forcing_help), --start and --columns."""
    parser.add_argument("--forcing", metavar="FILE", help=forcing_help)
    parser.add_argument("--start", metavar="TIME",
                        help=_tamru.forcing_start_description)
    parser.add_argument("--columns",
                        help=_tamru.forcing_columns_description)


def read_chosen_forcing(path, options):
    """The forcing at path, dated and read as the options say."""
    return read_forcing(path, start=options.start, columns=options.columns)
