#include "core/jobs/provenance.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

struct PathCase : case_table::NamedCase {
  const char* parameters;
  const char* provenance;
};

class ProvenancePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ProvenancePath, SitsBesideTheParameters) {
  EXPECT_EQ(provenancePath(GetParam().parameters), GetParam().provenance);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProvenancePath,
    ::testing::Values(
        PathCase{{"Text"}, "var-calibrated.txt", "var-calibrated.json"},
        PathCase{{"NoExtension"}, "out/params", "out/params.json"},
        PathCase{{"DotInTheFolder"}, "run.1/v", "run.1/v.json"},
        PathCase{{"Device"}, "/dev/null", ""}),
    case_table::CaseName());

TEST(Provenance, JsonIsWrittenByteForByte) {
  Provenance p;
  p.method = "dds";
  p.objective = "kge";
  p.seed = 7;
  p.budget = 500;
  p.calibration = {8760, 17519};
  p.bounds = defaultBounds();
  p.bounds[0] = {0.1 + 0.2, 0.5};
  p.evaluations = 499;
  p.stopReason = "interrupted";
  p.bestValue = -std::numeric_limits<double>::infinity();
  p.atBounds = {{12, "groundwaterRecession", 0.999, BoundSide::upper, 0.999},
                {2, "upperTensionCapacity", 0.1 + 0.2, BoundSide::lower, 0.3}};
  p.start = std::chrono::system_clock::from_time_t(86400 + 3661);
  p.forcingFingerprint = "fnv1a64:0000000000000001";
  p.catchmentFingerprint = "fnv1a64:0000000000000002";
  const std::string json = provenanceJson(p);
  const std::string head = std::string(
                               "{\n"
                               "  \"program\": \"tamru-fit\",\n"
                               "  \"version\": \"") +
                           programVersion() +
                           "\",\n"
                           "  \"start_time\": \"1970-01-02T01:01:01Z\",\n"
                           "  \"method\": \"dds\",\n"
                           "  \"objective\": \"kge\",\n"
                           "  \"seed\": 7,\n"
                           "  \"budget\": 500,\n"
                           "  \"calibration_period\": {\"first\": 8761, "
                           "\"last\": 17520},\n"
                           "  \"validation_period\": null,\n"
                           "  \"bounds\": {\n"
                           "    \"imperviousFraction\": [0.30000000000000004, "
                           "0.5],\n"
                           "    \"initialMoistureRatio\": [0.6, 0.6],\n";
  const std::string tail =
      "    \"interflowRecession\": [0.5, 0.99]\n"
      "  },\n"
      "  \"evaluations\": 499,\n"
      "  \"stop_reason\": \"interrupted\",\n"
      "  \"best_value\": null,\n"
      "  \"parameters_at_bounds\": [\n"
      "    {\"name\": \"groundwaterRecession\", \"value\": 0.999, "
      "\"side\": \"upper\", \"bound\": 0.999},\n"
      "    {\"name\": \"upperTensionCapacity\", \"value\": "
      "0.30000000000000004, \"side\": \"lower\", \"bound\": 0.3}\n"
      "  ],\n"
      "  \"forcing_fingerprint\": \"fnv1a64:0000000000000001\",\n"
      "  \"catchment_fingerprint\": \"fnv1a64:0000000000000002\"\n"
      "}\n";
  EXPECT_EQ(json.substr(0, head.size()), head);
  ASSERT_GE(json.size(), tail.size());
  EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
}

// With a dated forcing each period gives its first and last hour too,
// counted from the forcing's first step.
TEST(Provenance, PeriodsOfADatedForcingCarryTheirTimes) {
  Provenance p;
  p.calibration = {0, 23};
  p.validation = Period{8760, 8760};
  p.firstStepTime = TimePoint(Seconds(1609459200));  // 2021-01-01T00:00
  const std::string json = provenanceJson(p);
  EXPECT_NE(json.find("  \"calibration_period\": {\"first\": 1, \"last\": "
                      "24, \"first_time\": \"2021-01-01T00:00\", "
                      "\"last_time\": \"2021-01-01T23:00\"},\n"
                      "  \"validation_period\": {\"first\": 8761, "
                      "\"last\": 8761, \"first_time\": "
                      "\"2022-01-01T00:00\", \"last_time\": "
                      "\"2022-01-01T00:00\"},\n"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace fit
}  // namespace tamru
