#pragma once
// Every series a run can fill, with its value after a step as the state of
// a run fed step by step shows it: the tables of the tests that compare
// the compiled loop with ModelRun::advance.

#include "model/model_run.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace model_test {

struct SeriesCase : case_table::NamedCase {
  double* ModelSeries::*series;
  // The series' value after a step, from the state and the discharge that
  // ModelRun::advance returned.
  double (*ofStep)(const ModelState& state, double discharge);
};

// The discharge first; a run without snow fills the snow's series with 0.
const SeriesCase everySeries[] = {
    {"Discharge", &ModelSeries::discharge,
     [](const ModelState&, double Q) { return Q; }},
    {"SurfaceFlow", &ModelSeries::surfaceFlow,
     [](const ModelState& s, double) -> double { return s.Qrs; }},
    {"Interflow", &ModelSeries::interflow,
     [](const ModelState& s, double) -> double { return s.Qrss; }},
    {"GroundwaterFlow", &ModelSeries::groundwaterFlow,
     [](const ModelState& s, double) -> double { return s.Qrg; }},
    {"TensionWater", &ModelSeries::tensionWater,
     [](const ModelState& s, double) -> double { return s.W; }},
    {"FreeWater", &ModelSeries::freeWater,
     [](const ModelState& s, double) -> double { return s.S; }},
    {"PotentialEvaporation", &ModelSeries::potentialEvaporation,
     [](const ModelState& s, double) -> double {
       return s.potentialEvaporation;
     }},
    {"Snowpack", &ModelSeries::snowpack,
     [](const ModelState& s, double) -> double {
       return s.snowSolid + s.snowLiquid;
     }},
    {"Rainfall", &ModelSeries::rainfall,
     [](const ModelState& s, double) -> double { return s.rainfall; }},
    {"Snowfall", &ModelSeries::snowfall,
     [](const ModelState& s, double) -> double { return s.snowfall; }},
    {"Melt", &ModelSeries::melt,
     [](const ModelState& s, double) -> double { return s.melt; }},
};

}  // namespace model_test
}  // namespace tamru
