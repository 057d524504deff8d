"""The forcing options of the command line, as tamru-fit has them: which
file, the start time that dates data.txt, and a dated file's columns."""

from . import _tamru
from .forcing import read_forcing


def add_forcing_options(parser, forcing_help):
    """Adds --forcing (described by forcing_help), --start, --columns and
    the potential evaporation's --pet, --latitude, --longitude and
    --utc-offset."""
    parser.add_argument("--forcing", metavar="FILE", help=forcing_help)
    parser.add_argument("--start", metavar="TIME",
                        help=_tamru.forcing_start_description)
    parser.add_argument("--columns",
                        help=_tamru.forcing_columns_description)
    parser.add_argument("--pet", help=_tamru.evaporation_method_description
                        + ": " + ", ".join(_tamru.evaporation_methods))
    parser.add_argument("--latitude", type=float,
                        help=_tamru.latitude_description)
    parser.add_argument("--longitude", type=float,
                        help=_tamru.longitude_description)
    parser.add_argument("--utc-offset", help=_tamru.utc_offset_description)


def forcing_reading(options):
    """read_forcing's keywords the options give: the start time, the
    columns, and the potential evaporation's method and site."""
    return dict(start=options.start, columns=options.columns,
                pet=options.pet, latitude=options.latitude,
                longitude=options.longitude, utc_offset=options.utc_offset)


def read_chosen_forcing(path, options):
    """The forcing at path, dated and read as the options say."""
    return read_forcing(path, **forcing_reading(options))
