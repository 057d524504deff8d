#include "core/jobs/simulation_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/jobs/tests/request_refusal.h"
#include "model/model_run.h"

namespace tamru {
namespace fit {
namespace {

const Parameters example = {0.2,  0.05, 20,  70,  30,  1.2,  0.8,
                            0.25, 30,   1.5, 0.7, 0.2, 0.98, 0.8};

const SeriesKind& kind(const char* name) { return *findSeriesKind(name); }

// A request for the discharge of five hours of rain; what a case spoils is
// set before the record points at the values.
struct SimulationInputs {
  std::vector<double> P{0, 12.5, 3, 0, 0};
  std::vector<double> E0{0.1, 0.1, 0.1, 0.1, 0.1};
  SimulationRequest request{
      {}, builtInCatchment(), example, {&kind("discharge")}};

  const SimulationRequest& ready() {
    request.record = {P.data(), E0.data(), nullptr, P.size()};
    return request;
  }
};

using RefusalCase = SpoiltRequest<SimulationInputs>;

class SimulationRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SimulationRefusals, NameTheProblem) {
  EXPECT_EQ(
      refusalOf(GetParam(),
                [](const SimulationRequest& request) { simulate(request); }),
      GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimulationRefusals,
    ::testing::Values(
        RefusalCase{{"Sound"}, [](SimulationInputs&) {}, ""},
        RefusalCase{{"NoStep"},
                    [](SimulationInputs& in) {
                      in.P.clear();
                      in.E0.clear();
                    },
                    ""},
        RefusalCase{{"InfiniteRain"},
                    [](SimulationInputs& in) {
                      in.P[2] = std::numeric_limits<double>::infinity();
                    },
                    "the precipitation of step 3 is inf: it must be a finite "
                    "depth, 0 or more"},
        RefusalCase{{"NoOrdinate"},
                    [](SimulationInputs& in) {
                      in.request.catchment.unitHydrograph.clear();
                    },
                    "the catchment's unit hydrograph has no ordinate"},
        RefusalCase{{"RecessionAboveOne"},
                    [](SimulationInputs& in) {
                      in.request.parameters[12] = 1.5;
                    },
                    "the parameters: groundwaterRecession 1.5 is outside "
                    "its domain [0, 1]"},
        RefusalCase{{"NoSeries"},
                    [](SimulationInputs& in) { in.request.series.clear(); },
                    "no series is asked for"},
        RefusalCase{{"ASeriesTwice"},
                    [](SimulationInputs& in) {
                      in.request.series = {&kind("interflow"),
                                           &kind("discharge"),
                                           &kind("interflow")};
                    },
                    "the series interflow is asked for twice"}),
    case_table::CaseName());

// The series come in the order asked, each with the bits of the model's
// own run.
TEST(SimulationJob, GivesTheSeriesAskedInTheirOrder) {
  SimulationInputs inputs;
  inputs.request.series = {&kind("free_water"), &kind("discharge"),
                           &kind("surface_flow")};
  const std::vector<SimulatedSeries> series = simulate(inputs.ready()).series;
  const std::size_t n = inputs.P.size();
  std::vector<double> free(n), discharge(n), surface(n);
  ModelSeries out;
  out.freeWater = free.data();
  out.discharge = discharge.data();
  out.surfaceFlow = surface.data();
  runModel(example, inputs.P.data(), inputs.E0.data(), n, out);
  ASSERT_EQ(series.size(), 3u);
  const std::vector<double>* expected[] = {&free, &discharge, &surface};
  for (std::size_t k = 0; k < series.size(); ++k) {
    EXPECT_EQ(series[k].kind, inputs.request.series[k]);
    ASSERT_EQ(series[k].values.size(), n);
    EXPECT_EQ(std::memcmp(series[k].values.data(), expected[k]->data(),
                          n * sizeof(double)),
              0)
        << series[k].kind->name;
  }
}

// A table of sets is checked as one set is, naming the row.
struct SetsCase : case_table::NamedCase {
  void (*spoil)(SimulationInputs&, std::vector<Parameters>&);
  const char* message;
};

class SetsRefusals : public ::testing::TestWithParam<SetsCase> {};

TEST_P(SetsRefusals, AreThoseOfOneSet) {
  SimulationInputs inputs;
  std::vector<Parameters> sets{example, example, example};
  GetParam().spoil(inputs, sets);
  const SimulationRequest& one = inputs.ready();
  const SetsRequest request{one.record, one.catchment, sets};
  EXPECT_EQ(refusal([&] { simulateSets(request); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetsRefusals,
    ::testing::Values(
        SetsCase{{"Sound"}, [](SimulationInputs&, std::vector<Parameters>&) {},
                 ""},
        SetsCase{{"NegativeArea"},
                 [](SimulationInputs& in, std::vector<Parameters>&) {
                   in.request.catchment.area = -5;
                 },
                 "the catchment's area is -5 km²: it must be finite and "
                 "above 0"},
        SetsCase{{"NaNRain"},
                 [](SimulationInputs& in, std::vector<Parameters>&) {
                   in.P[4] = std::numeric_limits<double>::quiet_NaN();
                 },
                 "the precipitation of step 5 is nan: it must be a finite "
                 "depth, 0 or more"},
        SetsCase{{"NaNInTheThirdSet"},
                 [](SimulationInputs&, std::vector<Parameters>& sets) {
                   sets[2][5] = std::numeric_limits<double>::quiet_NaN();
                 },
                 "parameter set 3: tensionCurveExponent nan is outside its "
                 "domain [0, inf)"},
        SetsCase{{"ExponentBelowZero"},
                 [](SimulationInputs&, std::vector<Parameters>& sets) {
                   sets[0][9] = -1;
                 },
                 "parameter set 1: freeWaterCurveExponent -1 is outside its "
                 "domain [0, inf)"}),
    case_table::CaseName());

// Each row has the bits of its set simulated alone.
TEST(SimulationJob, SetsGiveTheBitsOfEachSetAlone) {
  SimulationInputs inputs;
  Parameters other = example;
  other[12] = 0.9;
  const std::vector<Parameters> sets{example, other, example};
  const SimulationRequest& one = inputs.ready();
  const std::vector<double> together =
      simulateSets({one.record, one.catchment, sets});
  const std::size_t n = inputs.P.size();
  ASSERT_EQ(together.size(), sets.size() * n);
  for (std::size_t k = 0; k < sets.size(); ++k) {
    SimulationInputs alone;
    alone.request.parameters = sets[k];
    const std::vector<SimulatedSeries> series =
        simulate(alone.ready()).series;
    EXPECT_EQ(std::memcmp(together.data() + k * n, series[0].values.data(),
                          n * sizeof(double)),
              0)
        << "set " << k + 1;
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
