#include "core/jobs/sensitivity_table.h"

#include <cstring>
#include <limits>

#include "core/jobs/provenance.h"
#include "core/scores/time_periods.h"
#include "core/tables/parameter_table.h"
#include "core/tables/score_table.h"
#include "formats/labelled_netcdf.h"
#include "formats/number_format.h"

namespace tamru {
namespace fit {

namespace {

// "kge,2021-01-01T00:00/2021-01-31T23:00,": the fields every row starts
// with.
std::string rowHead(std::size_t score, std::size_t window,
                    const SensitivityResult& result,
                    std::optional<TimePoint> start) {
  return std::string(scoreTable()[score].key) + "," +
         windowText(result.windows[window], start) + ",";
}

}  // namespace

std::string sensitivityCsv(const SensitivityResult& result,
                           SensitivityMethod method,
                           std::optional<TimePoint> start) {
  std::string text = "score,window,parameter";
  for (const IndexColumn& column : sensitivityMethodRow(method).columns) {
    text += std::string(",") + column.key;
  }
  text += '\n';
  for (const ParameterIndices& row : result.indices) {
    text += rowHead(row.score, row.window, result, start) +
            parameterTable()[row.parameter].fileName;
    for (double value : row.values) text += "," + shortestText(value);
    text += '\n';
  }
  return text;
}

std::string secondOrderCsv(const SensitivityResult& result,
                           std::optional<TimePoint> start) {
  std::string text = "score,window,parameter,other";
  for (const IndexColumn& column : secondOrderColumns) {
    text += std::string(",") + column.key;
  }
  text += '\n';
  for (const PairIndices& row : result.pairs) {
    text += rowHead(row.score, row.window, result, start) +
            parameterTable()[row.parameter].fileName + "," +
            parameterTable()[row.other].fileName;
    for (double value : row.values) text += "," + shortestText(value);
    text += '\n';
  }
  return text;
}

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

enum Dimension : std::size_t { windowDimension, parameterDimension, otherDimension };

std::vector<LabelledDimension> dimensionsOf(const SensitivityResult& result,
                                            std::optional<TimePoint> start) {
  LabelledDimension windows{"window", "window of the period", {}};
  for (const Period& window : result.windows) {
    windows.labels.push_back(windowText(window, start));
  }
  LabelledDimension parameters{"parameter", "parameter analysed", {}};
  for (std::size_t k : result.analysed) {
    parameters.labels.push_back(parameterTable()[k].fileName);
  }
  LabelledDimension others{"other", "second parameter of a pair",
                           parameters.labels};
  return {windows, parameters, others};
}

// The position of a parameter among the analysed ones.
std::size_t analysedPosition(const SensitivityResult& result,
                             std::size_t parameter) {
  for (std::size_t i = 0; i < result.analysed.size(); ++i) {
    if (result.analysed[i] == parameter) return i;
  }
  return result.analysed.size();
}

std::string unitOf(const IndexColumn& column, const ScoreRow& score) {
  return std::strcmp(column.unit, unitOfScore) == 0 ? score.unit : column.unit;
}

void addScoreVariables(LabelledTable& table, const SensitivityResult& result,
                       const SensitivityRequest& request, std::size_t score) {
  const ScoreRow& row = scoreTable()[score];
  const std::size_t windows = result.windows.size();
  const std::size_t k = result.analysed.size();
  const auto& columns = sensitivityMethodRow(request.method).columns;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    LabelledVariable variable{std::string(row.key) + "_" + columns[c].key,
                              std::string(columns[c].longName) + " of " +
                                  row.longName,
                              unitOf(columns[c], row),
                              {windowDimension, parameterDimension},
                              {}};
    for (const ParameterIndices& indices : result.indices) {
      if (indices.score == score) variable.values.push_back(indices.values[c]);
    }
    table.variables.push_back(std::move(variable));
  }
  for (std::size_t c = 0; c < secondOrderColumns.size() && request.secondOrder;
       ++c) {
    LabelledVariable variable{
        std::string(row.key) + "_" + secondOrderColumns[c].key,
        std::string(secondOrderColumns[c].longName) + " of " + row.longName,
        secondOrderColumns[c].unit,
        {windowDimension, parameterDimension, otherDimension},
        std::vector<double>(windows * k * k, notANumber)};
    for (const PairIndices& pair : result.pairs) {
      if (pair.score != score) continue;
      const std::size_t i = analysedPosition(result, pair.parameter);
      const std::size_t j = analysedPosition(result, pair.other);
      variable.values[(pair.window * k + i) * k + j] = pair.values[c];
    }
    table.variables.push_back(std::move(variable));
  }
  LabelledVariable undefined{std::string(row.key) + "_undefined_runs",
                             std::string("runs whose ") + row.longName +
                                 " is undefined",
                             "1", {windowDimension}, {}};
  LabelledVariable dropped{std::string(row.key) + "_dropped_samples",
                           "samples left out for an undefined run", "1",
                           {windowDimension}, {}};
  for (const SampleCounts& counts : result.counts) {
    if (counts.score != score) continue;
    undefined.values.push_back(static_cast<double>(counts.undefinedRuns));
    dropped.values.push_back(static_cast<double>(counts.droppedSamples));
  }
  table.variables.push_back(std::move(undefined));
  table.variables.push_back(std::move(dropped));
}

std::vector<std::pair<std::string, std::string>> attributesOf(
    const SensitivityResult& result, const SensitivityRequest& request) {
  const SensitivityMethodRow& method = sensitivityMethodRow(request.method);
  std::vector<std::pair<std::string, std::string>> attributes = {
      {"Conventions", "CF-1.8"},
      {"title", std::string("sensitivity of scores to the parameters: ") +
                    method.name},
      {"source", std::string("tamru ") + programVersion()},
      {"method", method.key},
      {"seed", std::to_string(request.seed)},
      {"runs", std::to_string(result.runs)},
      {"bootstrap_resamples", std::to_string(bootstrapResamples)},
      {"confidence_level", shortestText(confidenceLevel)}};
  if (request.method == SensitivityMethod::sobol) {
    attributes.push_back({"samples", std::to_string(request.samples)});
  } else {
    attributes.push_back({"trajectories", std::to_string(request.trajectories)});
    attributes.push_back({"levels", std::to_string(request.levels)});
  }
  return attributes;
}

}  // namespace

std::string sensitivityNetcdf(const SensitivityResult& result,
                              const SensitivityRequest& request) {
  LabelledTable table;
  table.dimensions = dimensionsOf(result, request.start);
  for (std::size_t score : request.scores) {
    addScoreVariables(table, result, request, score);
  }
  table.attributes = attributesOf(result, request);
  return labelledNetcdf(table);
}

std::string undefinedRunsText(const SensitivityResult& result,
                              std::optional<TimePoint> start) {
  std::string text;
  for (const SampleCounts& counts : result.counts) {
    if (counts.undefinedRuns == 0) continue;
    text += std::string(scoreTable()[counts.score].key) + " over " +
            windowText(result.windows[counts.window], start) + ": " +
            std::to_string(counts.undefinedRuns) + " of " +
            std::to_string(result.runs) + " runs undefined; " +
            std::to_string(counts.droppedSamples) + " of " +
            std::to_string(counts.keptSamples + counts.droppedSamples) +
            " samples left out\n";
  }
  return text;
}

}  // namespace fit
}  // namespace tamru
