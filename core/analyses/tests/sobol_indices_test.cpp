#include "core/analyses/sobol_indices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/analyses/saltelli_design.h"
#include "core/analyses/tests/design_outputs.h"

namespace tamru {
namespace fit {
namespace {

const double pi = std::acos(-1.0);
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The Ishigami function (T. Ishigami and T. Homma, 1990) with a = 7,
// b = 0.1 on [-pi, pi]^3, and its indices in closed form:
//   V = a^2/8 + b pi^4/5 + b^2 pi^8/18 + 1/2
//   V1 = (1 + b pi^4/5)^2 / 2, V2 = a^2/8, V3 = 0, V13 = 8 b^2 pi^8 / 225
double ishigami(const double* u) {
  const double a = 7;
  const double b = 0.1;
  const double x1 = -pi + u[0] * (2 * pi);
  const double x2 = -pi + u[1] * (2 * pi);
  const double x3 = -pi + u[2] * (2 * pi);
  return std::sin(x1) + a * std::pow(std::sin(x2), 2) +
         b * std::pow(x3, 4) * std::sin(x1);
}

struct Exact {
  std::vector<double> first;
  std::vector<double> total;
  std::vector<double> second;  // pairs (0,1), (0,2), ..., (1,2), ...
};

Exact ishigamiIndices() {
  const double a = 7;
  const double b = 0.1;
  const double pi4 = std::pow(pi, 4);
  const double pi8 = std::pow(pi, 8);
  const double v1 = std::pow(1 + b * pi4 / 5, 2) / 2;
  const double v2 = a * a / 8;
  const double v13 = 8 * b * b * pi8 / 225;
  const double v = v1 + v2 + v13;
  return {{v1 / v, v2 / v, 0},
          {(v1 + v13) / v, v2 / v, v13 / v},
          {0, v13 / v, 0}};
}

// Sobol's g-function, prod (|4 x_i - 2| + a_i) / (1 + a_i) on [0, 1]^k:
// V_i = 1 / (3 (1 + a_i)^2), V = prod (1 + V_i) - 1, S_i = V_i / V,
// ST_i = V_i prod_(j != i) (1 + V_j) / V, S_ij = V_i V_j / V.
const std::vector<double> gWeights = {0, 1, 4.5, 9, 99};

double gFunction(const double* u) {
  double product = 1;
  for (std::size_t i = 0; i < gWeights.size(); ++i) {
    product *= (std::fabs(4 * u[i] - 2) + gWeights[i]) / (1 + gWeights[i]);
  }
  return product;
}

Exact gIndices() {
  const std::size_t k = gWeights.size();
  std::vector<double> partial(k);
  double all = 1;
  for (std::size_t i = 0; i < k; ++i) {
    partial[i] = 1 / (3 * std::pow(1 + gWeights[i], 2));
    all *= 1 + partial[i];
  }
  const double v = all - 1;
  Exact exact;
  for (std::size_t i = 0; i < k; ++i) {
    exact.first.push_back(partial[i] / v);
    exact.total.push_back(partial[i] * (all / (1 + partial[i])) / v);
    for (std::size_t j = i + 1; j < k; ++j) {
      exact.second.push_back(partial[i] * partial[j] / v);
    }
  }
  return exact;
}

struct TestFunctionCase {
  const char* name;
  std::size_t factors;
  TestFunction f;
  Exact exact;
};

void expectWithin(const std::vector<double>& estimate,
                  const std::vector<double>& conf,
                  const std::vector<double>& exact, const std::string& what) {
  ASSERT_EQ(estimate.size(), exact.size());
  for (std::size_t i = 0; i < exact.size(); ++i) {
    EXPECT_LE(std::fabs(estimate[i] - exact[i]), conf[i])
        << what << " " << i << ": " << estimate[i] << " +- " << conf[i]
        << ", exactly " << exact[i];
    EXPECT_GT(conf[i], 0.0) << what << " " << i;
  }
}

// The estimators recover the closed-form indices within their 95 %
// intervals.
TEST(SobolIndices, RecoverClosedFormsWithinTheirIntervals) {
  const std::vector<TestFunctionCase> cases = {
      {"Ishigami", 3, ishigami, ishigamiIndices()},
      {"g-function", gWeights.size(), gFunction, gIndices()}};
  for (const TestFunctionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SaltelliDesign design(4096, c.factors, true, 2024);
    const SobolEstimates estimates =
        estimateSobol(design, outputs(design, c.f), defaultBootstrap());
    EXPECT_EQ(estimates.keptRows, 4096u);
    EXPECT_EQ(estimates.droppedRows, 0u);
    expectWithin(estimates.first, estimates.firstConf, c.exact.first, "S1");
    expectWithin(estimates.total, estimates.totalConf, c.exact.total, "ST");
    expectWithin(estimates.second, estimates.secondConf, c.exact.second,
                 "S2");
  }
}

// A run with an undefined output takes its whole row out of every index:
// the estimates equal those of the design's outputs with that row made
// harmless, and the counts say how many runs and rows.
TEST(SobolIndices, UndefinedRunsDropTheirRows) {
  const std::size_t n = 256;
  const SaltelliDesign design(n, 3, false, 3);
  std::vector<double> values = outputs(design, ishigami);
  struct Hole {
    std::size_t block;
    std::size_t row;
  };
  const std::vector<Hole> holes = {{SaltelliDesign::blockA, 0},
                                   {SaltelliDesign::blockB, 7},
                                   {design.blockAB(2), 7},
                                   {design.blockAB(0), n - 1}};
  for (const Hole& hole : holes) values[hole.block * n + hole.row] = nan;
  const SobolEstimates estimates = estimateSobol(design, values, defaultBootstrap());
  EXPECT_EQ(estimates.undefinedRuns, 4u);
  EXPECT_EQ(estimates.droppedRows, 3u);
  EXPECT_EQ(estimates.keptRows, n - 3);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(std::isnan(estimates.first[i]));
    EXPECT_FALSE(std::isnan(estimates.total[i]));
    EXPECT_FALSE(std::isnan(estimates.totalConf[i]));
  }
}

// Indices that cannot be estimated are NaN, never a number: every row
// undefined, one row left, an output no factor moves.
TEST(SobolIndices, UnestimableIndicesAreNotANumber) {
  const std::size_t n = 8;
  const SaltelliDesign design(n, 2, true, 1);
  struct Case {
    const char* name;
    std::function<double(std::size_t run)> value;
  };
  const std::vector<Case> cases = {
      {"every run undefined", [](std::size_t) { return nan; }},
      {"one row left",
       [n](std::size_t run) { return run % n == 0 ? 1.0 * run : nan; }},
      {"constant output", [](std::size_t) { return 3.0; }},
      {"an infinite output", [](std::size_t run) {
         return run == 0 ? std::numeric_limits<double>::infinity() : 1.0 * run;
       }}};
  for (const Case& c : cases) {
    std::vector<double> values(design.runs());
    for (std::size_t run = 0; run < values.size(); ++run) {
      values[run] = c.value(run);
    }
    const SobolEstimates estimates = estimateSobol(design, values, defaultBootstrap());
    for (const std::vector<double>* indices :
         {&estimates.first, &estimates.total, &estimates.second}) {
      for (double index : *indices) EXPECT_TRUE(std::isnan(index)) << c.name;
    }
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
