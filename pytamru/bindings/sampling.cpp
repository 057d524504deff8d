// Posterior sampling: the likelihood table, and the sampling itself with
// its draws as columns and the diagnostics of each sampled value.

#include "pytamru/bindings/conversions.h"
#include "pytamru/bindings/runs_hook.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/jobs/sampling_checkpoint.h"
#include "core/jobs/sampling_job.h"
#include "core/jobs/sampling_netcdf.h"
#include "core/jobs/sampling_table.h"
#include "core/searches/bounds.h"
#include "core/searches/checkpoint_file.h"
#include "core/tables/likelihoods.h"

namespace tamru_python {

using namespace py::literals;

namespace {

py::list likelihoodTable() {
  py::list rows;
  for (const tamru::fit::LikelihoodRow& row : tamru::fit::likelihoodTable()) {
    py::list errors;
    for (tamru::fit::ErrorParameter e : row.errors) {
      errors.append(tamru::fit::errorParameterRow(e).name);
    }
    rows.append(py::dict(
        "key"_a = row.key, "description"_a = row.description,
        "errors"_a = errors,
        "default"_a = row.likelihood == tamru::fit::defaultLikelihood));
  }
  return rows;
}

py::list errorParameterTable() {
  py::list rows;
  for (const tamru::fit::ErrorParameterRow& row :
       tamru::fit::errorParameterTable()) {
    rows.append(py::dict(
        "name"_a = row.name, "unit"_a = row.unit,
        "lower"_a = row.defaultBounds.lower,
        "upper"_a = row.defaultBounds.upper,
        "domain"_a = row.domain.text(), "description"_a = row.description));
  }
  return rows;
}

// The error parameters' bounds, a (lower, upper) pair by name; the others
// keep their defaults. ValueError for another name, RequestError (from
// the job) for bounds outside a domain.
tamru::fit::ErrorBounds errorBoundsOf(const std::map<std::string, Range>& given) {
  tamru::fit::ErrorBounds bounds = tamru::fit::defaultErrorBounds();
  for (const auto& [name, range] : given) {
    const auto e = tamru::fit::errorParameterNamed(name);
    if (!e) throw py::value_error("unknown error parameter \"" + name + "\"");
    bounds[static_cast<std::size_t>(*e)] = {range.first, range.second};
  }
  return bounds;
}

// Every draw as columns: chain and draw (from 1), log_likelihood, and the
// sampled values by name, chain by chain as tamru-fit writes them.
py::dict drawsOf(const tamru::fit::SamplingResult& result) {
  const tamru::fit::DreamState& s = result.dream.state;
  std::vector<std::uint64_t> chain, draw;
  std::vector<double> logLikelihood;
  std::vector<std::vector<double>> values(s.dimension);
  for (std::size_t c = 0; c < s.chains; ++c) {
    for (std::size_t g = 0; g < s.generations; ++g) {
      const std::size_t k = g * s.chains + c;
      chain.push_back(c + 1);
      draw.push_back(g + 1);
      logLikelihood.push_back(s.logDensities[k]);
      for (std::size_t j = 0; j < s.dimension; ++j) {
        values[j].push_back(s.draws[k * s.dimension + j]);
      }
    }
  }
  py::list columns;
  for (std::vector<double>& column : values) {
    columns.append(arrayOf(std::move(column)));
  }
  return py::dict("chain"_a = arrayOf(std::move(chain)),
                  "draw"_a = arrayOf(std::move(draw)),
                  "log_likelihood"_a = arrayOf(std::move(logLikelihood)),
                  "names"_a = tamru::fit::sampledNames(result),
                  "values"_a = columns);
}

const char* stopKey(tamru::fit::DreamStop stop) {
  switch (stop) {
    case tamru::fit::DreamStop::converged:
      return "converged";
    case tamru::fit::DreamStop::interrupted:
      return "interrupted";
    case tamru::fit::DreamStop::budget:
      break;
  }
  return "budget";
}

py::dict sample(const Series& P, const Series& E0, const Series& observed,
                const std::vector<Range>& ranges,
                const std::map<std::string, Range>& errorRanges,
                std::size_t first, std::size_t last,
                const std::string& likelihood, std::size_t chains,
                double rhat, std::uint64_t budget, std::uint64_t seed,
                std::size_t threads, const CatchmentValue& catchmentValue,
                const std::optional<std::string>& start, py::object hook,
                bool snow, const std::optional<Series>& temperature,
                const std::string& checkpoint, bool resume, bool netcdf) {
  tamru::fit::SamplingRequest request;
  request.record = recordOf(P, E0, &observed);
  SnowValues snowValues;
  if (snow) addSnowAir(request.record, temperature, start, snowValues);
  request.catchment = catchmentOf(catchmentValue);
  request.bounds = checkedBounds(ranges);
  request.errorBounds = errorBoundsOf(errorRanges);
  request.start = startPointOf(start);
  request.calibration = {first, last};
  request.likelihood = tamru::fit::likelihoodNamed(likelihood);
  request.settings.chains = chains;
  request.settings.rhatLimit = rhat;
  request.settings.budget = budget;
  request.settings.seed = seed;
  if (threads != 0) request.threads = threads;  // 0: every core
  RunsHook runsHook(std::move(hook));
  tamru::fit::SamplingObserver observer;
  observer.progress = [&runsHook, budget](std::uint64_t runs) {
    runsHook(runs, budget);
  };
  observer.stopRequested = [&runsHook] { return runsHook.failed(); };
  // Held until the sampling ends: no other search writes the checkpoint.
  std::optional<tamru::fit::CheckpointFile> checkpointFile;
  tamru::fit::Checkpoint resumeFrom;
  std::optional<std::string> checkpointFailure;
  if (!checkpoint.empty()) {
    checkpointFile.emplace(checkpoint);
    if (resume) {
      tamru::fit::SearchSettings limits;
      limits.budget = budget;
      resumeFrom =
          checkpointFile->read(limits, tamru::fit::samplingJournalWidth);
    }
    observer.checkpoint = [&](const tamru::fit::CheckpointUpdate& update) {
      if (!checkpointFailure) checkpointFailure = checkpointFile->update(update);
    };
  }
  tamru::fit::SamplingResult result;
  {
    py::gil_scoped_release release;
    result = tamru::fit::samplePosterior(request, observer,
                                         resume ? &resumeFrom : nullptr);
  }
  // The checkpoint is kept whole before Ctrl-C or the hook's error is
  // raised again, so that resume goes on from it.
  if (checkpointFile && !checkpointFailure) {
    checkpointFailure = checkpointFile->flush();
  }
  runsHook.raiseFailure();
  if (checkpointFailure) throw std::runtime_error(*checkpointFailure);
  // Chains that converge stop before the budget: the last call says so.
  const std::uint64_t runs = result.dream.state.evaluations;
  if (runs < budget) runsHook(runs, runs);
  const tamru::fit::DreamResult& dream = result.dream;
  py::dict raw(
      "draws"_a = drawsOf(result),
      "rhat"_a = arrayOf(std::vector<double>(dream.rhat)),
      "ess"_a = arrayOf(std::vector<double>(dream.ess)),
      "moved"_a = arrayOf(std::vector<double>(dream.dimensionAcceptance)),
      "chain_acceptance"_a =
          arrayOf(std::vector<double>(dream.chainAcceptance)),
      "burn_in"_a = dream.burnIn, "stop"_a = stopKey(dream.stop),
      "runs"_a = dream.state.evaluations, "threads"_a = result.threads,
      "seconds"_a = result.seconds,
      "draws_csv"_a = tamru::fit::drawsCsv(result),
      "band_csv"_a = tamru::fit::bandCsv(result, request.record.observed,
                                         request.start));
  if (netcdf) {
    raw["netcdf"] = py::bytes(tamru::fit::drawsNetcdf(result, request));
  }
  return raw;
}

// A bounds file as tamru-fit sample reads it: every parameter's range, the
// model's then the snow routine's, and the error parameters' by name.
py::tuple readSamplingBoundsFile(const std::string& path) {
  const tamru::fit::SamplingBounds bounds =
      tamru::fit::readSamplingBoundsFile(path);
  std::vector<Range> ranges;
  for (const tamru::fit::Range& range : bounds.parameters) {
    ranges.emplace_back(range.lower, range.upper);
  }
  py::dict errors;
  for (std::size_t k = 0; k < tamru::fit::errorParameterCount; ++k) {
    errors[tamru::fit::errorParameterTable()[k].name] =
        py::make_tuple(bounds.errors[k].lower, bounds.errors[k].upper);
  }
  return py::make_tuple(ranges, errors);
}

}  // namespace

void registerSampling(py::module_& m) {
  m.def("likelihood_table", &likelihoodTable,
        "The likelihoods as rows: key, description, errors (the error "
        "parameters' names), default.");
  m.def("error_parameter_table", &errorParameterTable,
        "The error parameters as rows: name, unit, lower, upper (the "
        "default bounds), domain, description.");
  m.def("read_sampling_bounds_file", &readSamplingBoundsFile, "path"_a,
        "(ranges, error_ranges) of a bounds file for sampling: (lower, "
        "upper) of every parameter, the model's then the snow routine's, "
        "and of every error parameter by name.");
  m.attr("default_likelihood") =
      tamru::fit::likelihoodKey(tamru::fit::defaultLikelihood);
  m.attr("default_chains") = tamru::fit::defaultChains;
  m.attr("default_rhat") = tamru::fit::defaultRhatLimit;
  m.def("sample", &sample, "precipitation"_a, "evaporation"_a, "observed"_a,
        "bounds"_a, "error_bounds"_a, "first"_a, "last"_a, "likelihood"_a,
        "chains"_a, "rhat"_a, "budget"_a, "seed"_a, "threads"_a,
        "catchment"_a, "start"_a, "progress"_a = py::none(),
        "snow"_a = false, "temperature"_a = py::none(), "checkpoint"_a = "",
        "resume"_a = false, "netcdf"_a = false,
        "The sampling of tamru-fit sample over the steps first..last "
        "(0-based, included): every draw as columns, each sampled value's "
        "R-hat, ESS and share moved, each chain's acceptance, the draws' "
        "and the band's CSV tamru-fit writes, and with netcdf its NetCDF "
        "file of the draws. progress(done, total) is called after each "
        "generation; with snow the snow routine runs first on the air "
        "temperature (°C) of every step and its free parameters are "
        "sampled too. checkpoint (a path) keeps the chains after every "
        "generation, resume goes on from it.");
}

}  // namespace tamru_python
