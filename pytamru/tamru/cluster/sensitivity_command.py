"""python3 -m tamru sensitivity: the sensitivity analysis of tamru-fit
sensitivity over every catchment folder of a folder, on a cluster.

    python3 -m tamru sensitivity CATCHMENTS [-m morris] [--samples 1024]

The method, its counts and their defaults are the library's, as
tamru-fit's: the help is drawn from the same table.
"""

from .. import _tamru, counts
from ..calibrate import DEFAULT_OBJECTIVE
from ..folder import FOLDER_FILE_NAMES
from ..forcing_options import forcing_reading
from ..periods import DEFAULT_WARMUP, PERIOD_FORMS
from ..safe_write import refuse_unwritable_folder
from ..sensitivity import (DEFAULT_LEVELS, DEFAULT_SAMPLES,
                           DEFAULT_SENSITIVITY_METHOD, DEFAULT_TRAJECTORIES,
                           METHOD_TABLE, SENSITIVITY_METHODS)
from .commands import (_catchments_forcing_options, _cluster,
                       _cluster_options, _done, _interrupted, _period_options,
                       _report, _subcommand)

def add_sensitivity(commands, checked):
    """Adds the sensitivity subcommand to the subparsers `commands`."""
    names = FOLDER_FILE_NAMES
    sub = _subcommand(
        commands, "sensitivity", run_sensitivity,
        "analyse which parameters matter in every catchment folder of a "
        "folder",
        "The sensitivity analysis of tamru-fit sensitivity for every "
        "catchment folder (%s; optional %s, %s) of CATCHMENTS, the runs of "
        "each cut into batches, one task each; writes each catchment's "
        "table (NAME.csv) and NetCDF file (NAME.nc)."
        % (names["forcing"], names["bounds"], names["catchment"]))
    sub.add_argument("folder", metavar="CATCHMENTS",
                     help="folder of catchment folders")
    sub.add_argument("--output", default="sensitivity-results", help=(
        "results folder (default: %(default)s); a run started again over "
        "it computes only the batches missing"))
    sub.add_argument("-m", "--method", default=DEFAULT_SENSITIVITY_METHOD,
                     choices=SENSITIVITY_METHODS, help="; ".join(
                         "%s: %s, %s" % (row["key"], row["name"],
                                         row["description"])
                         for row in METHOD_TABLE)
                     + " (default: %(default)s)")
    sub.add_argument("-o", "--scores", default=DEFAULT_OBJECTIVE, help=(
        "the scores analysed, comma-separated keys of the score table, e.g. "
        "nse,kge (default: %(default)s)"))
    sub.add_argument("--samples", type=checked(counts.samples),
                     default=DEFAULT_SAMPLES,
                     help="sobol: the base samples N, a power of two "
                     "(default: %(default)s)")
    sub.add_argument("--second-order", action="store_true",
                     help="sobol: the second-order indices of every pair "
                     "too, in pairs/NAME.csv")
    sub.add_argument("--trajectories", type=checked(counts.samples),
                     default=DEFAULT_TRAJECTORIES,
                     help="morris: the trajectories r (default: "
                     "%(default)s)")
    sub.add_argument("--levels", type=int, default=DEFAULT_LEVELS,
                     help="morris: the levels p of the grid, an even "
                     "number (default: %(default)s)")
    sub.add_argument("--windows", help="indices for each window of the "
                     "period: " + _tamru.window_forms)
    sub.add_argument("--seed", type=checked(counts.seed), default=1,
                     help="seed of the design and the bootstrap; the same "
                     "seed gives the same tables whatever the workers and "
                     "threads (default: %(default)s)")
    sub.add_argument("-j", "--threads", type=checked(counts.threads),
                     help="threads of each batch (default: its worker's "
                     "share of the worker's threads)")
    sub.add_argument("--batch-size", type=checked(counts.batch_size),
                     help="runs per task; default: about ten million "
                     "model steps' worth")
    _period_options(sub, "analysed", DEFAULT_WARMUP,
                    "analysed period: " + PERIOD_FORMS + "; default: the "
                    "steps after the warm-up")
    _catchments_forcing_options(sub, "sensitivity", (
        "the snow parameters that a catchment's %s leaves free are analysed "
        "too" % names["bounds"]))
    _cluster_options(sub, None, checked)


def run_sensitivity(options):
    from .sensitivity_analysis import regional_sensitivity

    refuse_unwritable_folder("--output", options.output)
    try:
        run = regional_sensitivity(
            options.folder, output=options.output, method=options.method,
            scores=options.scores, samples=options.samples,
            second_order=options.second_order,
            trajectories=options.trajectories, levels=options.levels,
            seed=options.seed, warmup=options.warmup, period=options.period,
            windows=options.windows,
            forcing=options.forcing or FOLDER_FILE_NAMES["forcing"],
            snow=options.snow, **forcing_reading(options),
            batch_size=options.batch_size, threads=options.threads,
            **_cluster(options))
    except KeyboardInterrupt:
        return _interrupted(options.output)
    print("%s; %d catchments analysed, results in %s"
          % (_done(run.computed, run.recomputed, run.reused, "batches"),
             len(run.tables), options.output))
    return _report(run.failures)
