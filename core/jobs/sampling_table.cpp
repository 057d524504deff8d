#include "core/jobs/sampling_table.h"

#include <cstdio>

#include "core/scores/scores.h"
#include "core/scores/time_periods.h"
#include "core/tables/parameter_table.h"
#include "formats/hourly_time.h"
#include "formats/number_format.h"

namespace tamru {
namespace fit {

namespace {

const char* stopText(DreamStop stop) {
  switch (stop) {
    case DreamStop::converged:
      return "every split R-hat below the limit";
    case DreamStop::interrupted:
      return "interrupted";
    case DreamStop::budget:
      break;
  }
  return "the budget is spent";
}

std::string stepText(std::size_t step, std::optional<TimePoint> start) {
  return start ? formatTime(timeOfStep(*start, step + 1))
               : std::to_string(step + 1);
}

// "%.3g" of a figure, "n/a" for NaN (too few draws, a value that never
// moved).
std::string figure(double value, const char* format) {
  if (value != value) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::vector<std::string> sampledNames(const SamplingResult& result) {
  std::vector<std::string> names;
  for (std::size_t k : result.sampled) {
    names.emplace_back(parameterTable()[k].fileName);
  }
  for (ErrorParameter e : result.sampledErrors) {
    names.emplace_back(errorParameterRow(e).name);
  }
  return names;
}

std::string drawsCsv(const SamplingResult& result) {
  std::string text = "chain,draw,log_likelihood";
  for (const std::string& name : sampledNames(result)) text += "," + name;
  text += '\n';
  const DreamState& s = result.dream.state;
  for (std::size_t c = 0; c < s.chains; ++c) {
    for (std::size_t g = 0; g < s.generations; ++g) {
      const std::size_t k = g * s.chains + c;
      text += std::to_string(c + 1) + "," + std::to_string(g + 1) + "," +
              shortestText(s.logDensities[k]);
      for (std::size_t j = 0; j < s.dimension; ++j) {
        text += "," + shortestText(s.draws[k * s.dimension + j]);
      }
      text += '\n';
    }
  }
  return text;
}

std::string bandCsv(const SamplingResult& result, const double* observed,
                    std::optional<TimePoint> start) {
  std::string text = std::string(start ? "time" : "step") +
                     ",period,observed,lower,median,upper,param_lower,"
                     "param_upper\n";
  for (const PeriodBand& band : result.bands) {
    for (std::size_t t = band.period.first; t <= band.period.last; ++t) {
      const std::size_t i = t - band.period.first;
      text += stepText(t, start) + "," + band.name + "," +
              (isObservation(observed[t]) ? shortestText(observed[t]) : "");
      for (double value : {band.lower[i], band.median[i], band.upper[i],
                           band.parameterLower[i], band.parameterUpper[i]}) {
        text += "," + shortestText(value);
      }
      text += '\n';
    }
  }
  return text;
}

std::string samplingReport(const SamplingResult& result,
                           std::optional<TimePoint> start) {
  const DreamResult& dream = result.dream;
  const DreamState& s = dream.state;
  std::string text = "stopped: " + std::string(stopText(dream.stop)) + "; " +
                     std::to_string(s.generations) + " draws a chain, the "
                     "first " + std::to_string(dream.burnIn) +
                     " burn-in; the band from " +
                     std::to_string(result.bandDraws) + " of the " +
                     std::to_string((s.generations - dream.burnIn) *
                                    s.chains) +
                     " draws after it\n";
  for (const PeriodBand& band : result.bands) {
    text += std::string(band.name) + " " +
            windowText(band.period, start) + ": 95 % band holds " +
            figure(100 * band.coverage, "%.1f") + " % of " +
            std::to_string(band.observed) + " observations, mean width " +
            figure(band.meanWidth, "%.4g") + " m3/s\n";
  }
  char head[128];
  std::snprintf(head, sizeof head, "  %-24s %8s %8s %10s\n", "parameter",
                "R-hat", "ESS", "moved");
  text += head;
  const std::vector<std::string> names = sampledNames(result);
  for (std::size_t j = 0; j < names.size(); ++j) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-24s %8s %8s %9s%%\n",
                  names[j].c_str(), figure(dream.rhat[j], "%.3f").c_str(),
                  figure(dream.ess[j], "%.0f").c_str(),
                  figure(100 * dream.dimensionAcceptance[j], "%.1f").c_str());
    text += line;
  }
  text += "acceptance by chain:";
  for (std::size_t c = 0; c < dream.chainAcceptance.size(); ++c) {
    text += " " + figure(100 * dream.chainAcceptance[c], "%.1f") + " %";
  }
  return text + "\n";
}

}  // namespace fit
}  // namespace tamru
