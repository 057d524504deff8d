"""The forcing options of the command line, as tamru-fit has them: which
file, the start time that dates data.txt, and a dated file's columns."""

from .forcing import read_forcing


def add_forcing_options(parser, forcing_help):
    """Adds --forcing (described by forcing_help), --start and --columns."""
    parser.add_argument("--forcing", metavar="FILE", help=forcing_help)
    parser.add_argument("--start", metavar="TIME", help=(
        "time of data.txt's first step (ISO 8601, e.g. 2021-06-01T00:00): "
        "dates its hourly steps"))
    parser.add_argument("--columns", help=(
        "names of the CSV columns or NetCDF variables, e.g. "
        "time=date,P=rain,E=pet,Q=flow; default: time,P,E,Q"))


def read_chosen_forcing(path, options):
    """The forcing at path, dated and read as the options say."""
    return read_forcing(path, start=options.start, columns=options.columns)
