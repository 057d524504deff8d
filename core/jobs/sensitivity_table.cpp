#include "core/jobs/sensitivity_table.h"

#include "core/scores/time_periods.h"
#include "core/tables/parameter_table.h"
#include "core/tables/score_table.h"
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
