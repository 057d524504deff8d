"""python3 -m tamru regional|ensemble|sensitivity: many catchments and
ensembles from the command line.

    python3 -m tamru regional CATCHMENTS [--seeds 3] [--budget 5000]
    python3 -m tamru ensemble FOLDER --samples 100000 [--threshold 0.6]
    python3 -m tamru ensemble FOLDER --members MEMBERS

Without --scheduler a local cluster of one worker process per core runs
the work and is shut down at the end; with --scheduler tcp://HOST:PORT the
cluster of `dask scheduler` and `dask worker` at that address does. Exit
status 0 when everything ran, 1 when a catchment, member or task failed
(each is named on standard error), 2 for unusable options, 130 after
Ctrl-C (what is done is kept, and the same command carries on from it).
"""

import argparse
import os
import sys

from .. import counts
from ..calibrate import (DEFAULT_BUDGET, DEFAULT_METHOD, DEFAULT_OBJECTIVE,
                         METHODS, OBJECTIVES)
from ..folder import FOLDER_FILE_NAMES, folder_files
from ..forcing_options import (add_forcing_options, forcing_reading,
                              read_chosen_forcing)
from ..safe_write import refuse_unwritable_folder
from ..periods import (DEFAULT_WARMUP, PERIOD_FORMS, VALIDATION_FORMS,
                       WARMUP_FORMS)
from .glue import LIKELIHOODS
from .results import refuse_nested_folders, show_warnings_plainly

PROGRAM = "python3 -m tamru"


def add_commands(commands, checked):
    """Adds the regional and ensemble subcommands to the subparsers
    `commands`; checked(check): the argument type of a count checked by
    check."""
    from .sensitivity_command import add_sensitivity

    _add_regional(commands, checked)
    _add_ensemble(commands, checked)
    add_sensitivity(commands, checked)


class _OlderSpelling(argparse.Action):
    """An option's older spelling, kept out of the help: taken, with a
    line on standard error that names the spelling of today."""

    def __init__(self, option_strings, dest, spelling, **kwargs):
        self.spelling = spelling
        super().__init__(option_strings, dest, help=argparse.SUPPRESS,
                         **kwargs)

    def __call__(self, parser, namespace, values, option_string=None):
        print("%s: %s is now %s" % (PROGRAM, option_string, self.spelling),
              file=sys.stderr)
        setattr(namespace, self.dest, values)


def _subcommand(commands, name, run, summary, description):
    """A subcommand that runs run(options), described by summary (the
    list of commands) and description (its own help)."""
    sub = commands.add_parser(name, help=summary, description=description,
                              allow_abbrev=False)
    sub.set_defaults(run=run)
    return sub


def _period_options(sub, scored, warmup_default, period_help):
    """--warmup and --period of the scored (or calibration) period."""
    sub.add_argument("--warmup", help=(
        "what comes before the %s period: " % scored + WARMUP_FORMS
        + "; default: " + warmup_default))
    sub.add_argument("--period", help=period_help)


def _add_regional(commands, checked):
    names = FOLDER_FILE_NAMES
    sub = _subcommand(
        commands, "regional", run_regional,
        "calibrate every catchment folder of a folder",
        "Calibrate every catchment folder (%s; optional %s, %s, %s) of "
        "CATCHMENTS, one task per catchment and seed, and write regional.nc "
        "and regional.csv." % (names["forcing"], names["bounds"],
                               names["catchment"], names["parameters"]))
    sub.add_argument("folder", metavar="CATCHMENTS",
                     help="folder of catchment folders")
    sub.add_argument("--output", default="regional-results", help=(
        "results folder (default: %(default)s); a run started again over "
        "it computes only what is missing"))
    sub.add_argument("--seeds", type=checked(counts.seeds), default=1,
                     help="calibrations per catchment, seeds 1 to N "
                     "(default: %(default)s)")
    _search_options(sub, checked)
    _period_options(sub, "calibration", DEFAULT_WARMUP, (
        "calibration period: " + PERIOD_FORMS + "; default: the first half "
        "of the steps after the warm-up"))
    sub.add_argument("--calibration", dest="period", action=_OlderSpelling,
                     spelling="--period")
    sub.add_argument("--validation", help=(
        VALIDATION_FORMS + "; default: the steps after the calibration "
        "period"))
    _catchments_forcing_options(sub, "calibrate", (
        "a catchment's %s then holds the snow parameters after the model's, "
        "and its %s may bound them" % (names["parameters"], names["bounds"])))
    _cluster_options(sub, "regional-summary.png", checked)


def _catchments_forcing_options(sub, command, holds):
    """The forcing options of a command over every catchment folder of a
    folder, and --snow as tamru-fit `command` takes it; holds: what it
    changes in the catchment's files."""
    names = FOLDER_FILE_NAMES
    add_forcing_options(sub, "name of every catchment folder's forcing "
                        "file: %s, or a dated CSV or NetCDF file (default: "
                        "%s)" % (names["forcing"], names["forcing"]))
    _snow_option(sub, command, holds)


def _snow_option(sub, command, holds):
    """--snow, as tamru-fit `command` --snow; holds: what it changes in the
    files read."""
    sub.add_argument("--snow", action="store_true", help=(
        "run the degree-day snow routine before the model on the forcing's "
        "air temperature T, as tamru-fit %s --snow does; %s"
        % (command, holds)))


def _search_options(sub, checked):
    """The options of a calibration, spelled as tamru-fit's."""
    sub.add_argument("-o", "--objective", default=DEFAULT_OBJECTIVE,
                     choices=OBJECTIVES,
                     help="what is optimised (default: %(default)s)")
    sub.add_argument("-m", "--method", default=DEFAULT_METHOD,
                     choices=METHODS,
                     help="search method (default: %(default)s)")
    sub.add_argument("--algorithm", dest="method", choices=METHODS,
                     action=_OlderSpelling, spelling="--method")
    sub.add_argument("--budget", type=checked(counts.budget),
                     default=DEFAULT_BUDGET,
                     help="model runs per calibration at most "
                     "(default: %(default)s)")
    sub.add_argument("-j", "--threads", type=checked(counts.threads),
                     help="threads of each calibration (default: its "
                     "worker's share of the worker's threads); the results "
                     "are the same whatever the count")


def _add_ensemble(commands, checked):
    names = FOLDER_FILE_NAMES
    sub = _subcommand(
        commands, "ensemble", run_ensemble,
        "run a parameter or forcing ensemble",
        "Run many parameter sets on the forcing of FOLDER (--samples or "
        "--table), or its %s on many forcing members (--members), and write "
        "ensemble.nc with the 5-95 %% band." % names["parameters"])
    sub.add_argument("folder", help=(
        "catchment folder: %s, and optionally %s, %s; %s for --members"
        % (names["forcing"], names["bounds"], names["catchment"],
           names["parameters"])))
    _ensemble_sets(sub, checked)
    sub.add_argument("--score", default=DEFAULT_OBJECTIVE, help=(
        "score that makes a set behavioural and weighs it, one whose "
        "higher values are better: %s (default: %%(default)s)"
        % ", ".join(LIKELIHOODS)))
    sub.add_argument("--threshold", type=float, default=0.5, help=(
        "a set is behavioural when its score is above this (default: "
        "%(default)s)"))
    sub.add_argument("--batch-size", type=checked(counts.batch_size),
                     help="runs per task; default: about ten million "
                     "model steps' worth")
    _period_options(sub, "scored", DEFAULT_WARMUP,
                    "scored period: " + PERIOD_FORMS)
    add_forcing_options(sub, "forcing file: %s, or a dated CSV or NetCDF "
                        "file (default: FOLDER/%s)"
                        % (names["forcing"], names["forcing"]))
    sub.add_argument("--output", default="ensemble-results",
                     help="results folder (default: %(default)s)")
    _snow_option(sub, "simulate", "every member needs T; the sets hold the "
                 "snow parameters after the model's (--table: a column "
                 "each, --samples: drawn within FOLDER/%s too), and so "
                 "does FOLDER/%s for --members"
                 % (names["bounds"], names["parameters"]))
    _cluster_options(sub, "ensemble-band.png", checked)


def _ensemble_sets(sub, checked):
    """Where the sets or members come from, and the sampling's seed."""
    sets = sub.add_mutually_exclusive_group(required=True)
    sets.add_argument("--samples", type=checked(counts.samples), metavar="K",
                      help=(
        "K parameter sets, a Latin hypercube within FOLDER/%s (or the "
        "default bounds)" % FOLDER_FILE_NAMES["bounds"]))
    sets.add_argument("--table", metavar="CSV", help=(
        "parameter sets, one a row, a column per parameter by its name "
        "(imperviousFraction, ...)"))
    sets.add_argument("--members", metavar="MEMBERS", help=(
        "folder of forcing files, one per member; the observed discharge "
        "is the first member's"))
    sub.add_argument("--seed", type=checked(counts.seed), default=1,
                     help="seed of the Latin hypercube (default: "
                     "%(default)s)")
    sub.add_argument("--sample-seed", dest="seed", type=checked(counts.seed),
                     action=_OlderSpelling, spelling="--seed")


def _cluster_options(sub, figure, checked):
    sub.add_argument("--scheduler", metavar="tcp://HOST:PORT", help=(
        "address of a running Dask scheduler; default: a local cluster "
        "started for the run"))
    sub.add_argument("--workers", type=checked(counts.workers), help=(
        "worker processes of the local cluster (default: one per core)"))
    sub.add_argument("--quiet", action="store_true", help="no progress bar")
    if figure:
        sub.add_argument("--no-plot", action="store_true",
                         help="do not draw %s in the results folder"
                         % figure)


def _cluster(options):
    show_warnings_plainly(PROGRAM)
    return dict(scheduler=options.scheduler, workers=options.workers,
                progress=not options.quiet)


def _report(failures):
    """Names every failure on standard error; the exit status."""
    if not failures:
        return 0
    print("%s: %d failed:" % (PROGRAM, len(failures)), file=sys.stderr)
    for failure in failures:
        print("  %s" % (failure,), file=sys.stderr)
    return 1


def _done(computed, recomputed, reused, tasks):
    """How many tasks ran, how many of them ran again because their file
    in the results folder was not trusted, and how many were found done."""
    again = (" (%d recomputed: their task files were made by other options "
             "or data, or changed)" % recomputed if recomputed else "")
    return "%d %s run%s, %d found done" % (computed, tasks, again, reused)


def _interrupted(output):
    """Ctrl-C: what is done is kept; the exit status of an interrupt."""
    print("%s: interrupted; the results so far are in %s, and the same "
          "command carries on from them" % (PROGRAM, output),
          file=sys.stderr)
    return 130


def run_regional(options):
    from .plots import plot_regional_summary
    from .regional_calibration import NETCDF, SUMMARY, regional

    refuse_unwritable_folder("--output", options.output)
    try:
        run = regional(options.folder, output=options.output,
                       seeds=options.seeds, objective=options.objective,
                       method=options.method, budget=options.budget,
                       threads=options.threads,
                       warmup=options.warmup,
                       period=options.period,
                       validation=options.validation,
                       forcing=(options.forcing
                                or FOLDER_FILE_NAMES["forcing"]),
                       snow=options.snow, **forcing_reading(options),
                       **_cluster(options))
    except KeyboardInterrupt:
        return _interrupted(options.output)
    print("%s; results in %s and %s"
          % (_done(run.computed, run.recomputed, run.reused, "calibrations"),
             os.path.join(options.output, NETCDF),
             os.path.join(options.output, SUMMARY)))
    if not options.no_plot and run.dataset.sizes["catchment"]:
        path = os.path.join(options.output, "regional-summary.png")
        plot_regional_summary(run.dataset, path=path)
        print("score distribution: %s" % path)
    return _report(run.failures)


def run_ensemble(options):
    try:
        return _run_ensemble(options)
    except KeyboardInterrupt:
        return _interrupted(options.output)


def _run_ensemble(options):
    from ..simulate import Catchment
    from . import ensemble
    from .plots import plot_ensemble_band

    refuse_unwritable_folder("--output", options.output)
    if options.members:
        refuse_nested_folders(options.output, "the members folder",
                              options.members, either_way=True)
    # The folder's files as every door reads them.
    files = folder_files(options.folder, forcing=options.forcing)
    shared = dict(warmup=options.warmup, period=options.period,
                  catchment=(Catchment.read(files["catchment"])
                             if files["catchment"] else None),
                  batch_size=options.batch_size, output=options.output,
                  **_cluster(options))
    if options.members:
        run, failures = _forcing_ensemble(options, files, shared)
    else:
        run, failures = _parameter_ensemble(options, files, shared)
    print("%s; results in %s" % (
        _done(run.computed, run.recomputed, run.reused, "batches"),
        os.path.join(options.output, ensemble.NETCDF)))
    if not options.no_plot:
        path = os.path.join(options.output, "ensemble-band.png")
        plot_ensemble_band(run.dataset, path=path)
        print("ensemble band: %s" % path)
    return _report(failures)


def _forcing_ensemble(options, files, shared):
    from ..parameters import Parameters, read_with_snow
    from .ensemble import forcing_ensemble
    from .members import read_members

    members = read_members(options.members, **forcing_reading(options))
    read = read_with_snow if options.snow else Parameters.read
    run = forcing_ensemble(
        read(files["parameters"]),
        members.precipitation, members.evaporation, members.observed,
        members=members.names, start=members.start, snow=options.snow,
        temperature=members.temperature if options.snow else None, **shared)
    print("%d members run" % len(members.names))
    return run, members.failures + run.failures


def _parameter_ensemble(options, files, shared):
    from .ensemble import parameter_ensemble
    from .sampling import latin_hypercube, read_parameter_table

    if options.table:
        sets = read_parameter_table(options.table, options.snow)
    else:
        sets = latin_hypercube(options.samples, files["bounds"],
                               seed=options.seed, snow=options.snow)
    forcing = read_chosen_forcing(files["forcing"], options)
    run = parameter_ensemble(
        sets, forcing, score=options.score, threshold=options.threshold,
        snow=options.snow, **shared)
    print("%d parameter sets run, %d behavioural (%s above %g)"
          % (len(sets), run.dataset.sizes["behavioural"], options.score,
             options.threshold))
    return run, run.failures
