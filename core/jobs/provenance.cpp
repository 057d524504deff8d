#include "core/jobs/provenance.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/jobs/version_text.h"
#include "formats/hourly_time.h"
#include "core/tables/parameter_table.h"
#include "core/tables/text_fields.h"

namespace tamru {
namespace fit {

namespace {

// Names and reasons come from the library's own tables: no character in
// them needs escaping but these.
std::string quoted(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
    }
    json += c;
  }
  return json + '"';
}

// Steps from 1, and their times (ISO 8601) when the forcing is dated.
std::string periodJson(Period period, std::optional<TimePoint> firstStepTime) {
  std::string json = "{\"first\": " + std::to_string(period.first + 1) +
                     ", \"last\": " + std::to_string(period.last + 1);
  if (firstStepTime) {
    json += ", \"first_time\": " +
            quoted(formatTime(timeOfStep(*firstStepTime, period.first + 1))) +
            ", \"last_time\": " +
            quoted(formatTime(timeOfStep(*firstStepTime, period.last + 1)));
  }
  return json + "}";
}

std::string boundsJson(const Bounds& bounds, bool snow) {
  std::string json = "{";
  for (std::size_t k = 0; k < parametersOfRun(snow); ++k) {
    json += std::string(k == 0 ? "\n" : ",\n") + "    " +
            quoted(parameterTable()[k].fileName) + ": [" +
            shortestText(bounds[k].lower) + ", " +
            shortestText(bounds[k].upper) + "]";
  }
  return json + "\n  }";
}

std::string atBoundsJson(const std::vector<ParameterAtBound>& atBounds) {
  std::string json = "[";
  for (std::size_t k = 0; k < atBounds.size(); ++k) {
    const ParameterAtBound& at = atBounds[k];
    json += std::string(k == 0 ? "\n" : ",\n") + "    {\"name\": " +
            quoted(at.name) + ", \"value\": " + shortestText(at.value) +
            ", \"side\": " + quoted(describe(at.side)) +
            ", \"bound\": " + shortestText(at.bound) + "}";
  }
  return atBounds.empty() ? "[]" : json + "\n  ]";
}

}  // namespace

const char* programVersion() { return TAMRU_VERSION_TEXT; }

std::string isoUtcTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::chrono::system_clock::time_point creationTime() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') {
    return std::chrono::system_clock::now();
  }
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (*end != '\0') return std::chrono::system_clock::now();
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

std::string provenancePath(const std::string& parameterPath) {
  struct stat status {};
  if (stat(parameterPath.c_str(), &status) == 0 &&
      (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
    return "";
  }
  return std::filesystem::path(parameterPath).replace_extension(".json");
}

std::string provenanceJson(const Provenance& p) {
  const auto field = [](const char* key, const std::string& value) {
    return std::string("  ") + quoted(key) + ": " + value;
  };
  return "{\n" + field("program", quoted("tamru-fit")) + ",\n" +
         field("version", quoted(programVersion())) + ",\n" +
         field("start_time", quoted(isoUtcTime(p.start))) + ",\n" +
         field("method", quoted(p.method)) + ",\n" +
         field("objective", quoted(p.objective)) + ",\n" +
         field("seed", std::to_string(p.seed)) + ",\n" +
         field("budget", std::to_string(p.budget)) + ",\n" +
         field("calibration_period",
               periodJson(p.calibration, p.firstStepTime)) +
         ",\n" +
         field("validation_period",
               p.validation ? periodJson(*p.validation, p.firstStepTime)
                            : "null") +
         ",\n" + field("bounds", boundsJson(p.bounds, p.snow)) + ",\n" +
         field("evaluations", std::to_string(p.evaluations)) + ",\n" +
         field("stop_reason", quoted(p.stopReason)) + ",\n" +
         field("best_value", std::isfinite(p.bestValue)
                                       ? shortestText(p.bestValue)
                                       : "null") + ",\n" +
         field("parameters_at_bounds", atBoundsJson(p.atBounds)) + ",\n" +
         field("forcing_fingerprint", quoted(p.forcingFingerprint)) + ",\n" +
         field("catchment_fingerprint", quoted(p.catchmentFingerprint)) +
         "\n}\n";
}

}  // namespace fit
}  // namespace tamru
