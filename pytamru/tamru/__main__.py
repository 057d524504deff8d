"""python3 -m tamru score|calibrate|plot FOLDER: the package for people who
do not write code. FOLDER holds tamru's files: data.txt, var.txt, and
optionally catchment.txt (else the built-in catchment) and result.txt.

    python3 -m tamru score examples
    python3 -m tamru calibrate examples --budget 2000
    python3 -m tamru plot examples        # writes examples/hydrograph.png

Steps on the command line count from 1 as in tamru-fit: --period 505:1008
scores steps 505 to 1008, both included. Exit status 0 when clean, 1 when
an input file has problems, 2 for unusable options or values.
"""

import argparse
import os
import sys

import numpy

from .calibrate import (ALGORITHMS, DEFAULT_ALGORITHM, DEFAULT_BUDGET,
                        OBJECTIVES, calibrate)
from .cluster.commands import add_commands as add_cluster_commands
from .forcing import read_forcing
from .parameters import InputFileError, Parameters
from .scores import scores
from .simulate import Catchment, simulate

PROGRAM = "python3 -m tamru"


def _period(text):
    """(start, stop) 0-based, stop excluded, from FIRST:LAST counted from 1
    (either may be left out)."""
    first, colon, last = text.partition(":")
    if not colon or not all(part.isdigit() for part in (first, last) if part):
        raise argparse.ArgumentTypeError(f"needs FIRST:LAST, not {text!r}")
    if first == "0":
        raise argparse.ArgumentTypeError("steps count from 1")
    return (int(first) - 1 if first else None, int(last) if last else None)


def _catchment(folder):
    path = os.path.join(folder, "catchment.txt")
    return Catchment.read(path) if os.path.exists(path) else None


def _simulation(folder, forcing, catchment):
    """The discharge of result.txt, or of a run with var.txt without it."""
    path = os.path.join(folder, "result.txt")
    if not os.path.exists(path):
        par = Parameters.read(os.path.join(folder, "var.txt"))
        return simulate(par, forcing.precipitation, forcing.evaporation,
                        catchment)
    simulated = numpy.loadtxt(path, dtype=float, ndmin=1)
    if len(simulated) != len(forcing.observed):
        raise ValueError(f"{path}: {len(simulated)} steps, data.txt has "
                         f"{len(forcing.observed)}")
    return simulated


def run_score(options):
    forcing = read_forcing(os.path.join(options.folder, "data.txt"))
    catchment = _catchment(options.folder)
    par = Parameters.read(os.path.join(options.folder, "var.txt"))
    q = simulate(par, forcing.precipitation, forcing.evaporation, catchment)
    print(scores(forcing.observed, q, options.warmup, options.period))


def run_calibrate(options):
    forcing = read_forcing(os.path.join(options.folder, "data.txt"))
    result = calibrate(*forcing, bounds=options.bounds,
                       objective=options.objective,
                       algorithm=options.algorithm, seed=options.seed,
                       threads=options.threads, budget=options.budget,
                       warmup=options.warmup, period=options.period,
                       catchment=_catchment(options.folder),
                       progress=not options.quiet)
    output = options.output or os.path.join(options.folder,
                                            "var-calibrated.txt")
    result.parameters.write(output)
    print(result)
    print(f"the best parameters{' found so far' if result.interrupted else ''}"
          f" are in {output}")
    return 130 if result.interrupted else 0


def run_plot(options):
    from .plot import plot_hydrograph

    forcing = read_forcing(os.path.join(options.folder, "data.txt"))
    simulated = _simulation(options.folder, forcing,
                            _catchment(options.folder))
    report = scores(forcing.observed, simulated, options.warmup,
                    options.period)
    output = options.output or os.path.join(options.folder, "hydrograph.png")
    plot_hydrograph(None, forcing.observed, simulated,
                    precipitation=forcing.precipitation, scores=report,
                    warmup=report.period[0],
                    title=os.path.basename(os.path.abspath(options.folder)),
                    path=output)
    print(f"hydrograph: {output}")


def _parser():
    parser = argparse.ArgumentParser(
        prog=PROGRAM, description="Scores, calibration and hydrograph of the "
        "tamru model on a folder with data.txt and var.txt.")
    commands = parser.add_subparsers(dest="command", required=True)

    def command(name, run, help):
        sub = commands.add_parser(name, help=help, description=help)
        sub.set_defaults(run=run)
        sub.add_argument("folder", help="folder with data.txt")
        sub.add_argument("--warmup", type=int, help=(
            "steps before the period; default: 8760 (a year of hours), or "
            "half the series when it is shorter than two years"))
        sub.add_argument("--period", type=_period, help=(
            "the period FIRST:LAST, steps counted from 1, both included "
            "(either may be left out)"))
        return sub

    command("score", run_score,
            "run the model on data.txt and var.txt and print every score")
    sub = command("calibrate", run_calibrate,
                  "search the parameters and write var-calibrated.txt")
    sub.add_argument("--objective", default="kge", choices=OBJECTIVES)
    sub.add_argument("--algorithm", default=DEFAULT_ALGORITHM,
                     choices=ALGORITHMS)
    sub.add_argument("--bounds", help="bounds file; default: the defaults")
    sub.add_argument("--budget", type=int, default=DEFAULT_BUDGET,
                     help="model runs at most (default: %(default)s)")
    sub.add_argument("--seed", type=int, default=1,
                     help="seed of the search (default: %(default)s)")
    sub.add_argument("--threads", type=int, default=0,
                     help="threads; default: every core")
    sub.add_argument("--output", help="default: FOLDER/var-calibrated.txt")
    sub.add_argument("--quiet", action="store_true", help="no progress bar")
    sub = command("plot", run_plot,
                  "plot data.txt against result.txt (or a run with var.txt) "
                  "into hydrograph.png")
    sub.add_argument("--output", help="default: FOLDER/hydrograph.png")
    add_cluster_commands(commands, _period)
    return parser


def main(argv=None):
    options = _parser().parse_args(argv)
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
