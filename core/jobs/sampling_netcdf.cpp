#include "core/jobs/sampling_netcdf.h"

#include "core/jobs/provenance.h"
#include "core/jobs/sampling_table.h"
#include "core/tables/parameter_table.h"
#include "formats/grouped_netcdf.h"

namespace tamru {
namespace fit {

namespace {

constexpr std::size_t chainDimension = 0;
constexpr std::size_t drawDimension = 1;

// One value of every draw after burn-in over (chain, draw): value(k) of
// the draw at position k of the state.
template <typename Value>
std::vector<double> retained(const DreamResult& dream, Value value) {
  const DreamState& s = dream.state;
  std::vector<double> values;
  values.reserve(s.chains * (s.generations - dream.burnIn));
  for (std::size_t c = 0; c < s.chains; ++c) {
    for (std::size_t g = dream.burnIn; g < s.generations; ++g) {
      values.push_back(value(g * s.chains + c));
    }
  }
  return values;
}

LabelledVariable overDraws(std::string name, std::string longName,
                           std::string units, std::vector<double> values) {
  return {std::move(name), std::move(longName), std::move(units),
          {chainDimension, drawDimension}, std::move(values)};
}

// The long name and units of each sampled value, from the tables.
std::vector<std::pair<std::string, std::string>> descriptions(
    const SamplingResult& result) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (std::size_t k : result.sampled) {
    texts.emplace_back(parameterTable()[k].description,
                       parameterTable()[k].unit);
  }
  for (ErrorParameter e : result.sampledErrors) {
    texts.emplace_back(errorParameterRow(e).description,
                       errorParameterRow(e).unit);
  }
  return texts;
}

NetcdfGroup posteriorGroup(const SamplingResult& result) {
  const DreamState& s = result.dream.state;
  NetcdfGroup group{"posterior", {}, {}, {}};
  const std::vector<std::string> names = sampledNames(result);
  const auto texts = descriptions(result);
  for (std::size_t j = 0; j < names.size(); ++j) {
    group.variables.push_back(overDraws(
        names[j], texts[j].first, texts[j].second,
        retained(result.dream,
                 [&s, j](std::size_t k) { return s.draws[k * s.dimension + j]; })));
  }
  return group;
}

NetcdfGroup sampleStatsGroup(const SamplingResult& result) {
  const DreamState& s = result.dream.state;
  NetcdfGroup group{"sample_stats", {}, {}, {}};
  group.variables.push_back(overDraws(
      "lp", "log-likelihood of the observed discharge", "1",
      retained(result.dream, [&s](std::size_t k) { return s.logDensities[k]; })));
  group.variables.push_back(overDraws(
      "accepted", "the draw is an accepted proposal (1) or its chain's "
      "previous draw (0)", "1",
      retained(result.dream, [&s](std::size_t k) {
        return static_cast<double>(s.accepted[k]);
      })));
  return group;
}

}  // namespace

std::string drawsNetcdf(const SamplingResult& result,
                        const SamplingRequest& request) {
  const DreamState& s = result.dream.state;
  const std::vector<std::pair<std::string, std::string>> attributes = {
      {"created_at", isoUtcTime(creationTime())},
      {"inference_library", "tamru"},
      {"inference_library_version", programVersion()},
      {"sampling_method", "DREAM(ZS)"},
      {"likelihood", likelihoodKey(request.likelihood)},
      {"seed", std::to_string(request.settings.seed)},
      {"burn_in", std::to_string(result.dream.burnIn)}};
  GroupedTable table{{posteriorGroup(result), sampleStatsGroup(result)},
                     attributes};
  for (NetcdfGroup& group : table.groups) {
    group.dimensions = {{"chain", s.chains},
                        {"draw", s.generations - result.dream.burnIn}};
    group.attributes = attributes;
  }
  return groupedNetcdf(table);
}

}  // namespace fit
}  // namespace tamru
