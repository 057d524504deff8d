"""python3 -m tamru plot|regional|ensemble: the package for people who do
not write code. A catchment folder holds tamru's files: data.txt, var.txt,
and optionally catchment.txt (else the built-in catchment) and result.txt.

    python3 -m tamru plot examples        # writes examples/hydrograph.png
    python3 -m tamru plot examples -p examples/var-calibrated.txt
    python3 -m tamru regional CATCHMENTS
    python3 -m tamru ensemble examples --samples 1000

Scores and calibrations are tamru-fit's (tamru-fit score|calibrate -C
FOLDER). Periods and warm-ups are written as in tamru-fit: --period
505:1008 scores steps 505 to 1008, both included; on a dated forcing
--period 2021-06-22/2021-07-12 scores those days, and --warmup takes a
number of steps or a duration such as P30D. Exit status 0 when clean,
1 when an input file has problems, 2 for unusable options or values.
"""

import argparse
import os
import signal
import sys

import numpy

from . import __version__
from .cluster.commands import add_commands as add_cluster_commands
from .folder import FOLDER_FILE_NAMES, folder_files
from .forcing_options import add_forcing_options, read_chosen_forcing
from .parameters import InputFileError, Parameters
from .periods import DEFAULT_WARMUP, PERIOD_FORMS, WARMUP_FORMS
from .safe_write import refuse_same_file, refuse_unwritable
from .scores import scores
from .simulate import Catchment, simulate

PROGRAM = "python3 -m tamru"

# Commands that are tamru-fit's; this door only points there.
TAMRU_FIT_COMMANDS = ("score", "calibrate")


def _checked(check):
    """An argument type of a count, its check's ValueError a usage error."""
    def convert(text):
        try:
            return check(int(text))
        except ValueError as error:
            raise argparse.ArgumentTypeError(str(error)) from None
    convert.__name__ = check.__name__
    return convert


def _simulation(options, forcing, files):
    """The discharge to draw: a run with -p FILE; else that of result.txt,
    or of a run with var.txt without it."""
    path = os.path.join(options.folder, FOLDER_FILE_NAMES["result"])
    if options.parameters is None and os.path.exists(path):
        simulated = numpy.loadtxt(path, dtype=float, ndmin=1)
        if len(simulated) != len(forcing.observed):
            raise ValueError(f"{path}: {len(simulated)} steps, data.txt has "
                             f"{len(forcing.observed)}")
        return simulated
    catchment = (Catchment.read(files["catchment"]) if files["catchment"]
                 else None)
    return simulate(Parameters.read(files["parameters"]),
                    forcing.precipitation, forcing.evaporation, catchment)


def run_plot(options):
    from .plot import plot_hydrograph

    # The folder's files as every door reads them; -p takes var.txt's place.
    files = folder_files(options.folder, forcing=options.forcing,
                         parameters=options.parameters)
    output = options.output or os.path.join(options.folder, "hydrograph.png")
    # Named as tamru-fit names them, so that both say the same.
    refuse_same_file({"--output": output}, {
        "the forcing file": files["forcing"],
        "the parameter file": files["parameters"],
        "the catchment file": files["catchment"],
        "the simulation": os.path.join(options.folder,
                                       FOLDER_FILE_NAMES["result"])})
    forcing = read_chosen_forcing(files["forcing"], options)
    refuse_unwritable({"--output": output})
    simulated = _simulation(options, forcing, files)
    report = scores(forcing["observed"], simulated, options.warmup,
                    options.period)
    shown, warmup = _drawn_steps(report, options.period is not None,
                                 len(simulated))
    dated = forcing.start is not None
    plot_hydrograph(forcing.index[shown] if dated else
                    numpy.arange(1, len(simulated) + 1)[shown],
                    forcing.observed[shown], numpy.asarray(simulated)[shown],
                    precipitation=forcing.precipitation[shown],
                    scores=report, warmup=warmup,
                    title=os.path.basename(os.path.abspath(options.folder)),
                    path=output)
    print(f"hydrograph: {output}")


def _drawn_steps(report, period_chosen, steps):
    """What the picture shows: a chosen period alone, else the whole series
    with the warm-up before the scored period shaded."""
    first, last = report.period
    if period_chosen:
        return slice(first - 1, last), 0
    return slice(0, steps), first - 1


def tamru_fit_pointer(arguments):
    """The line that sends a score or calibrate command to tamru-fit, with
    the folder given (tamru-fit takes it as -C FOLDER)."""
    command, rest = arguments[0], arguments[1:]
    folder = rest[0] if rest and not rest[0].startswith("-") else "FOLDER"
    return (f"{PROGRAM} {command}: scores and calibrations are tamru-fit's: "
            f"tamru-fit {command} -C {folder} [options] (tamru-fit {command} "
            f"--help lists them)")


def _parser():
    # No option may be shortened: regional's --seed would be --seeds.
    parser = argparse.ArgumentParser(
        prog=PROGRAM, allow_abbrev=False, description="Hydrographs, regional calibrations and "
        "ensembles of the tamru model. Scores and calibrations of a folder "
        "are tamru-fit's: tamru-fit score|calibrate -C FOLDER.")
    parser.add_argument("--version", action="version",
                        version=f"{PROGRAM} {__version__}")
    commands = parser.add_subparsers(dest="command", required=True)

    def command(name, run, help):
        sub = commands.add_parser(name, help=help, description=help,
                                  allow_abbrev=False)
        sub.set_defaults(run=run)
        sub.add_argument("folder", help="folder with data.txt")
        sub.add_argument("--warmup", help=(
            "what comes before the period: " + WARMUP_FORMS + "; default: "
            + DEFAULT_WARMUP))
        sub.add_argument("--period", help="the period: " + PERIOD_FORMS)
        return sub

    sub = command("plot", run_plot,
                  "plot data.txt against result.txt (or a run with var.txt) "
                  "into hydrograph.png: the --period alone when one is "
                  "given, else the whole series with the warm-up shaded")
    sub.add_argument("-p", "--parameters", metavar="FILE", help=(
        "the parameters to run and draw, e.g. FOLDER/var-calibrated.txt "
        "after tamru-fit calibrate (default: result.txt, or a run of "
        "var.txt)"))
    sub.add_argument("--output", help="default: FOLDER/hydrograph.png")
    add_forcing_options(sub, "forcing file: data.txt, CSV with a header "
                        "(time,P,E,Q) or NetCDF with a CF time coordinate; "
                        "default: FOLDER/data.txt")
    add_cluster_commands(commands, _checked)
    return parser


def _interrupt(signum, frame):
    raise KeyboardInterrupt


def main(argv=None):
    arguments = sys.argv[1:] if argv is None else list(argv)
    if arguments and arguments[0] in TAMRU_FIT_COMMANDS:
        print(tamru_fit_pointer(arguments), file=sys.stderr)
        return 2
    options = _parser().parse_args(arguments)
    # SIGTERM stops a command as Ctrl-C does: what is done is kept.
    signal.signal(signal.SIGTERM, _interrupt)
    try:
        return options.run(options) or 0
    except (InputFileError, OSError) as error:
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        return 1
    except (ValueError, TypeError) as error:
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        return 130


if __name__ == "__main__":
    sys.exit(main())
