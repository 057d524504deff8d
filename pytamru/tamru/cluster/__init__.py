"""Many catchments and large ensembles, on this machine or a Dask cluster.

>>> from tamru import cluster
>>> run = cluster.regional("catchments", output="regional-results",
...                        budget=300, client=client, progress=False)
>>> sets = cluster.latin_hypercube(200, seed=1)
>>> band = cluster.parameter_ensemble(sets, tamru.read_forcing("data.txt"),
...                                   client=client, progress=False)
>>> run.failures, band.dataset.sizes["sample"]
([], 200)

Every function runs on the Dask client it is given (client=), on the
scheduler at an address (scheduler="tcp://host:8786"), or else on a local
cluster of one worker process per core started for the call. The worker
processes of a local cluster run the calling script again as they start:
a script calls the cluster under ``if __name__ == "__main__":`` (without
it, the call stops with a RuntimeError that says so). The same from the
command line: ``python3 -m tamru regional|ensemble|sensitivity``.
"""

_EXPORTS = {
    "regional": "regional_calibration",
    "RegionalRun": "regional_calibration",
    "regional_sensitivity": "sensitivity_analysis",
    "SensitivityRun": "sensitivity_analysis",
    "parameter_ensemble": "ensemble", "forcing_ensemble": "ensemble",
    "EnsembleRun": "ensemble",
    "latin_hypercube": "sampling", "read_parameter_table": "sampling",
    "read_members": "members",
    "weighted_quantiles": "glue", "glue_weights": "glue",
    "plot_ensemble_band": "plots", "plot_regional_summary": "plots",
    "connect": "runner",
}

__all__ = sorted(_EXPORTS)


def __getattr__(name):
    # Dask, xarray and matplotlib are imported on first use, so that the
    # command line stays quick for the commands that need none of them.
    if name in _EXPORTS:
        import importlib

        module = importlib.import_module("." + _EXPORTS[name], __name__)
        return getattr(module, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
