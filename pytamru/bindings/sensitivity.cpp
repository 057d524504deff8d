// Which parameters matter: the sensitivity methods' table and the
// analysis itself with its progress hook, results as columns.

#include "pytamru/bindings/conversions.h"
#include "pytamru/bindings/runs_hook.h"

#include <cstdint>
#include <functional>

#include "core/analyses/sensitivity_methods.h"
#include "core/jobs/sensitivity_job.h"
#include "core/jobs/sensitivity_table.h"
#include "core/scores/time_periods.h"
#include "core/tables/parameter_table.h"
#include "core/tables/score_table.h"

namespace tamru_python {

using namespace py::literals;

namespace {

using Steps = std::pair<std::size_t, std::size_t>;

py::list columnsOf(const tamru::fit::IndexColumn* first, std::size_t count) {
  py::list columns;
  for (const tamru::fit::IndexColumn* column = first; column != first + count;
       ++column) {
    columns.append(py::dict("key"_a = column->key,
                            "long_name"_a = column->longName,
                            "unit"_a = column->unit));
  }
  return columns;
}

py::list methodTable() {
  py::list rows;
  for (const tamru::fit::SensitivityMethodRow& row :
       tamru::fit::sensitivityMethodTable()) {
    rows.append(py::dict(
        "key"_a = row.key, "name"_a = row.name,
        "description"_a = row.description,
        "columns"_a = columnsOf(row.columns.data(), row.columns.size()),
        "default"_a = row.method == tamru::fit::defaultSensitivityMethod));
  }
  return rows;
}

// The indices as columns: score, window (as tables show it), parameter
// (file names), and one array a column of the method.
py::dict indicesOf(const tamru::fit::SensitivityResult& result,
                   std::optional<tamru::TimePoint> start) {
  py::list scores, windows, parameters;
  std::array<std::vector<double>, 4> values;
  for (const tamru::fit::ParameterIndices& row : result.indices) {
    scores.append(tamru::fit::scoreTable()[row.score].key);
    windows.append(tamru::fit::windowText(result.windows[row.window], start));
    parameters.append(tamru::fit::parameterTable()[row.parameter].fileName);
    for (std::size_t c = 0; c < values.size(); ++c) {
      values[c].push_back(row.values[c]);
    }
  }
  py::list columns;
  for (std::vector<double>& column : values) {
    columns.append(arrayOf(std::move(column)));
  }
  return py::dict("score"_a = scores, "window"_a = windows,
                  "parameter"_a = parameters, "values"_a = columns);
}

py::dict pairsOf(const tamru::fit::SensitivityResult& result,
                 std::optional<tamru::TimePoint> start) {
  py::list scores, windows, parameters, others;
  std::vector<double> value, conf;
  for (const tamru::fit::PairIndices& row : result.pairs) {
    scores.append(tamru::fit::scoreTable()[row.score].key);
    windows.append(tamru::fit::windowText(result.windows[row.window], start));
    parameters.append(tamru::fit::parameterTable()[row.parameter].fileName);
    others.append(tamru::fit::parameterTable()[row.other].fileName);
    value.push_back(row.values[0]);
    conf.push_back(row.values[1]);
  }
  return py::dict("score"_a = scores, "window"_a = windows,
                  "parameter"_a = parameters, "other"_a = others,
                  "values"_a = py::make_tuple(arrayOf(std::move(value)),
                                              arrayOf(std::move(conf))));
}

py::list countsOf(const tamru::fit::SensitivityResult& result,
                  std::optional<tamru::TimePoint> start) {
  py::list rows;
  for (const tamru::fit::SampleCounts& counts : result.counts) {
    rows.append(py::dict(
        "score"_a = tamru::fit::scoreTable()[counts.score].key,
        "window"_a =
            tamru::fit::windowText(result.windows[counts.window], start),
        "undefined_runs"_a = counts.undefinedRuns,
        "kept_samples"_a = counts.keptSamples,
        "dropped_samples"_a = counts.droppedSamples));
  }
  return rows;
}

// The part of a request that no record enters: the box, the scores, the
// method and its counts, the seed.
tamru::fit::SensitivityRequest designOf(
    const std::vector<Range>& ranges, const std::string& scores,
    const std::string& method, std::uint64_t samples, bool secondOrder,
    std::uint64_t trajectories, std::uint64_t levels, std::uint64_t seed) {
  tamru::fit::SensitivityRequest request;
  request.bounds = checkedBounds(ranges);
  request.scores = tamru::fit::scoresNamed(scores);
  request.method = tamru::fit::sensitivityMethodNamed(method);
  request.samples = samples;
  request.secondOrder = secondOrder;
  request.trajectories = trajectories;
  request.levels = levels;
  request.seed = seed;
  return request;
}

// A request of tamru-fit sensitivity, with the arrays its record points
// into: one analysis whole, or its runs slice by slice (on the workers of
// a cluster) and the estimates from their scores.
class SensitivityPlan {
 public:
  SensitivityPlan(Series P, Series E0, Series observed,
                  const std::vector<Range>& ranges, std::size_t first,
                  std::size_t last, const std::string& windows,
                  const std::string& scores, const std::string& method,
                  std::uint64_t samples, bool secondOrder,
                  std::uint64_t trajectories, std::uint64_t levels,
                  std::uint64_t seed, std::size_t threads,
                  const CatchmentValue& catchmentValue,
                  const std::optional<std::string>& start, bool snow,
                  std::optional<Series> temperature)
      : P_(std::move(P)),
        E0_(std::move(E0)),
        observed_(std::move(observed)),
        temperature_(std::move(temperature)),
        request_(designOf(ranges, scores, method, samples, secondOrder,
                          trajectories, levels, seed)) {
    request_.record = recordOf(P_, E0_, &observed_);
    if (snow) addSnowAir(request_.record, temperature_, start, snowValues_);
    request_.catchment = catchmentOf(catchmentValue);
    request_.start = startPointOf(start);
    request_.period = {first, last};
    request_.windows =
        tamru::fit::windowsFromText(windows, request_.period, request_.start);
    if (threads != 0) request_.threads = threads;  // 0: every core
  }
  SensitivityPlan(const SensitivityPlan&) = delete;
  SensitivityPlan& operator=(const SensitivityPlan&) = delete;

  std::uint64_t runs() const {
    tamru::fit::checkSensitivityRequest(request_);
    return tamru::fit::sensitivityRuns(request_);
  }

  // A row of scores() for each score and window.
  std::size_t rows() const {
    return request_.scores.size() * std::max<std::size_t>(
                                        1, request_.windows.size());
  }

  py::dict analyse(py::object hook, bool netcdf) const {
    RunsHook runsHook(std::move(hook));
    tamru::fit::SensitivityResult result;
    {
      py::gil_scoped_release release;
      result = tamru::fit::analyseSensitivity(request_, std::ref(runsHook));
    }
    runsHook.raiseFailure();
    return resultOf(result, netcdf);
  }

  // A row for each score and window, a column for each run of the slice.
  py::array_t<double> scores(std::uint64_t first, std::uint64_t count) const {
    tamru::fit::DesignScores columns;
    {
      py::gil_scoped_release release;
      columns = tamru::fit::sensitivityScores(request_, first, count);
    }
    py::array_t<double> table({columns.size(), static_cast<std::size_t>(count)});
    auto cells = table.mutable_unchecked<2>();
    for (std::size_t row = 0; row < columns.size(); ++row) {
      for (std::size_t k = 0; k < count; ++k) cells(row, k) = columns[row][k];
    }
    return table;
  }

  py::dict estimate(const Series& table, bool netcdf) const {
    if (table.ndim() != 2) {
      throw std::invalid_argument(
          "the scores of a sensitivity analysis: needs two dimensions");
    }
    const auto rows = static_cast<std::size_t>(table.shape(0));
    const auto runs = static_cast<std::size_t>(table.shape(1));
    tamru::fit::DesignScores columns(rows);
    for (std::size_t row = 0; row < rows; ++row) {
      columns[row].assign(table.data() + row * runs,
                          table.data() + (row + 1) * runs);
    }
    return resultOf(tamru::fit::estimateSensitivity(request_, columns),
                    netcdf);
  }

 private:
  py::dict resultOf(const tamru::fit::SensitivityResult& result,
                    bool netcdf) const {
    const std::optional<tamru::TimePoint> start = request_.start;
    py::dict raw(
        "indices"_a = indicesOf(result, start),
        "pairs"_a = pairsOf(result, start), "counts"_a = countsOf(result, start),
        "runs"_a = result.runs, "threads"_a = result.threads,
        "seconds"_a = result.seconds,
        "csv"_a = tamru::fit::sensitivityCsv(result, request_.method, start),
        "pairs_csv"_a = tamru::fit::secondOrderCsv(result, start),
        "undefined_text"_a = tamru::fit::undefinedRunsText(result, start));
    if (netcdf) {
      raw["netcdf"] = py::bytes(tamru::fit::sensitivityNetcdf(result, request_));
    }
    return raw;
  }

  Series P_, E0_, observed_;
  std::optional<Series> temperature_;
  SnowValues snowValues_;
  tamru::fit::SensitivityRequest request_;
};

}  // namespace

void registerSensitivity(py::module_& m) {
  m.def("sensitivity_method_table", &methodTable,
        "The sensitivity methods as rows: key, name, description, columns "
        "(key, long_name, unit; unit \"score\": the analysed score's), "
        "default.");
  m.attr("second_order_columns") =
      columnsOf(tamru::fit::secondOrderColumns.data(),
                tamru::fit::secondOrderColumns.size());
  m.attr("default_sensitivity_method") =
      tamru::fit::sensitivityMethodRow(tamru::fit::defaultSensitivityMethod)
          .key;
  m.attr("default_samples") = tamru::fit::defaultSobolSamples;
  m.attr("default_trajectories") = tamru::fit::defaultMorrisTrajectories;
  m.attr("default_levels") = tamru::fit::defaultMorrisLevels;
  m.attr("bootstrap_resamples") = tamru::fit::bootstrapResamples;
  m.attr("confidence_level") = tamru::fit::confidenceLevel;
  m.attr("window_forms") = tamru::fit::windowForms;
  m.def(
      "check_sensitivity_design",
      [](const std::vector<Range>& ranges, bool snow, const std::string& scores,
         const std::string& method, std::uint64_t samples, bool secondOrder,
         std::uint64_t trajectories, std::uint64_t levels) {
        tamru::fit::checkSensitivityDesign(
            designOf(ranges, scores, method, samples, secondOrder,
                     trajectories, levels, 1),
            snow);
      },
      "bounds"_a, "snow"_a, "scores"_a, "method"_a, "samples"_a,
      "second_order"_a, "trajectories"_a, "levels"_a,
      "RequestError (or BoundsError) when an analysis over the bounds, "
      "with or without snow, would be refused whatever its forcing: the "
      "scores, nothing free to analyse, the method's counts, too many runs.");
  py::class_<SensitivityPlan>(
      m, "SensitivityPlan",
      "The request of tamru-fit sensitivity over the steps first..last "
      "(0-based, included) and the windows the text cuts them into; with "
      "snow, the snow routine runs first on the air temperature (°C) of "
      "every step and its parameters that the bounds (14 ranges, or 21 "
      "with the snow routine's) leave free are analysed too.")
      .def(py::init<Series, Series, Series, const std::vector<Range>&,
                    std::size_t, std::size_t, const std::string&,
                    const std::string&, const std::string&, std::uint64_t,
                    bool, std::uint64_t, std::uint64_t, std::uint64_t,
                    std::size_t, const CatchmentValue&,
                    const std::optional<std::string>&, bool,
                    std::optional<Series>>(),
           "precipitation"_a, "evaporation"_a, "observed"_a, "bounds"_a,
           "first"_a, "last"_a, "windows"_a, "scores"_a, "method"_a,
           "samples"_a, "second_order"_a, "trajectories"_a, "levels"_a,
           "seed"_a, "threads"_a, "catchment"_a, "start"_a, "snow"_a = false,
           "temperature"_a = py::none())
      .def_property_readonly("runs", &SensitivityPlan::runs,
                             "The runs of the design, once the library has checked the "
                             "request as the analysis checks it.")
      .def_property_readonly("rows", &SensitivityPlan::rows,
                             "The rows of scores(): one for each score and "
                             "window.")
      .def("analyse", &SensitivityPlan::analyse, "progress"_a,
           "netcdf"_a = false,
           "The analysis: the indices as columns, the pairs' second-order "
           "indices, the counts of undefined runs, the CSV tables tamru-fit "
           "writes and, with netcdf, the bytes of its NetCDF file.")
      .def("scores", &SensitivityPlan::scores, "first"_a, "count"_a,
           "The scores of the design's runs first..first + count - 1 "
           "(0-based): a row for each score and window, score by score.")
      .def("estimate", &SensitivityPlan::estimate, "scores"_a,
           "netcdf"_a = false,
           "The analysis, as analyse gives it, from the scores of every run "
           "(the rows of scores() side by side).");
}

}  // namespace tamru_python
