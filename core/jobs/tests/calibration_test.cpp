/*
 * Tests CalibrationProblem, which turns a record, a catchment, bounds, a scoring period and an
 * objective into a search problem whose runs a WorkerPool shares out. Fixed parameters drop out of
 * the search box and come back in their places when a point is turned into parameters. Evaluating
 * a batch of points gives, bit for bit, the objective of each point's own model run, on one thread
 * or three. A whole SCE-UA search gives the same result on one thread and on two. The observations
 * are the model's discharge for known parameters with a few percent of gauge error added.
 */
#include "core/searches/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "model/model_run.h"
#include "core/searches/tests/search_test_support.h"

namespace tamru {
namespace fit {
namespace {

using search_test::bitsOf;
using search_test::expectSameResult;

// The scored period stops at step 499 of 600, so the scoring must not reach the steps after it.
constexpr std::size_t steps = 600;
// Ends before the record does: the model runs only up to its last step.
constexpr Period period{100, 499};

const Parameters truth = {0.02, 0.6, 20,  60,  40,  0.3,  0.9,
                          0.1,  20,  1.2, 0.4, 0.1, 0.99, 0.8};

// A storm of 8 wet hours every 60, sunny days, and observations that are
// the model's discharge for truth with some gauge error, every 13th missing.
class ShortRecord : public ::testing::Test {
 protected:
  ShortRecord() : P(steps), E0(steps), observed(steps) {
    for (std::size_t i = 0; i < steps; ++i) {
      // Eight wet steps in every 60, of depth 1.5 plus i * 7 % 5: step 0 gets 1.5, step 1 gets
      // 3.5, step 2 gets 5.5.
      P[i] = i % 60 < 8 ? 1.5 + static_cast<double>(i * 7 % 5) : 0;
      // Evaporation of 0.25 from hour 6 to hour 17 of each 24-step day, and none at night.
      E0[i] = i % 24 >= 6 && i % 24 < 18 ? 0.25 : 0;
    }
    ModelSeries out;
    out.discharge = observed.data();
    // The model writes its discharge straight into observed through out.discharge.
    runModel(truth, P.data(), E0.data(), steps, out);
    for (std::size_t i = 0; i < steps; ++i) {
      // Scales each value by a factor from 0.95 to 1.05: at step 1, 37 % 11 is 4, which gives 1 +
      // 0.01 * (4 - 5) = 0.99.
      observed[i] *= 1 + 0.01 * (static_cast<double>(i * 37 % 11) - 5);
      // Every 13th value is missing, step 0 included.
      if (i % 13 == 0) observed[i] = -999;
    }
  }

  Record record() const {
    return {P.data(), E0.data(), observed.data(), steps};
  }

  // Points spread over the box of problem, the same on every call.
  static std::vector<Point> pointsIn(const Problem& problem,
                                     std::size_t count) {
    // The fixed seed makes the points the same on every call and in every test.
    std::mt19937_64 random(42);
    std::vector<Point> points(count, Point(problem.dimension()));
    for (Point& point : points) {
      for (std::size_t j = 0; j < point.size(); ++j) {
        // The top 53 bits of the draw, times 2^-53, give a share in [0, 1), so each coordinate
        // lies within its bounds.
        const double share = static_cast<double>(random() >> 11) * 0x1p-53;
        point[j] = problem.lower()[j] +
                   share * (problem.upper()[j] - problem.lower()[j]);
      }
    }
    return points;
  }

  std::vector<double> P, E0, observed;
  const Catchment& catchment = builtInCatchment();
};

TEST_F(ShortRecord, ParametersOfAPointKeepTheFixedOnesInPlace) {
  // Parameter 1 is fixed by the defaults; with 0, 2 and 13 fixed here, ten of the fourteen are
  // left to search.
  Bounds bounds = defaultBounds();  // the initial moisture ratio is fixed
  bounds[0] = {0.03, 0.03};
  bounds[2] = {25, 25};
  bounds[13] = {0.7, 0.7};
  WorkerPool pool(1);
  const CalibrationProblem problem(record(), catchment, bounds, period,
                                   Objective::nse, pool);
  // The free parameters in their own order, which is the order of the point's coordinates.
  const std::vector<std::size_t> free = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(problem.dimension(), free.size());
  Point point;
  for (std::size_t j = 0; j < free.size(); ++j) {
    EXPECT_EQ(problem.lower()[j], bounds[free[j]].lower) << j;
    EXPECT_EQ(problem.upper()[j], bounds[free[j]].upper) << j;
    // The values 101 to 110 lie outside the bounds, which parametersOf does not check; it only
    // puts each one in its place.
    point.push_back(101 + static_cast<double>(j));
  }
  const Parameters expected = {0.03, 0.6, 25,  101, 102, 103, 104,
                               105,  106, 107, 108, 109, 110, 0.7};
  // The fixed values fill slots 0, 1, 2 and 13, and the point fills slots 3 to 12 in order.
  EXPECT_EQ(problem.parametersOf(point), expected);
}

class Evaluation : public ShortRecord,
                   public ::testing::WithParamInterface<Objective> {};

// Values that do not depend on the threads, each the objective of the
// point's own run scored over the period.
TEST_P(Evaluation, IsTheScoreOfTheRunWhateverTheThreads) {
  const Objective objective = GetParam();
  WorkerPool onePool(1);
  WorkerPool threePool(3);
  CalibrationProblem one(record(), catchment, defaultBounds(), period,
                         objective, onePool);
  CalibrationProblem three(record(), catchment, defaultBounds(), period,
                           objective, threePool);
  // Both problems evaluate the same points, so their values can be compared one by one.
  const std::vector<Point> points = pointsIn(one, 24);
  std::vector<double> oneValues;
  std::vector<double> threeValues;
  one.evaluate(points, oneValues);
  three.evaluate(points, threeValues);

  // The scorer covers the same observations and period as the problems.
  const Scorer scorer(observed.data(), steps, period);
  ASSERT_EQ(oneValues.size(), points.size());
  ASSERT_EQ(threeValues.size(), points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    std::vector<double> discharge(steps);
    ModelSeries out;
    out.discharge = discharge.data();
    runModel(one.parametersOf(points[k]), P.data(), E0.data(), steps, out);
    const double expected = scorer.objectiveValue(objective, discharge.data());
    // Compared as bits, so that any difference in rounding between one thread and three would
    // show.
    EXPECT_EQ(bitsOf(oneValues[k]), bitsOf(expected)) << "point " << k;
    EXPECT_EQ(bitsOf(threeValues[k]), bitsOf(expected)) << "point " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryObjective, Evaluation,
                         ::testing::ValuesIn(allObjectives()),
                         [](const auto& info) {
                           // Test names must be letters, digits and underscores, so hyphens are
                           // dropped from the objective's name.
                           std::string name = objectiveName(info.param);
                           name.erase(
                               std::remove(name.begin(), name.end(), '-'),
                               name.end());
                           return name;
                         });

TEST_F(ShortRecord, SearchGivesTheSameResultOnOneAndTwoThreads) {
  // SCE-UA splits its last batch to spend the budget exactly.
  SearchSettings settings;
  settings.method = Method::sceua;
  settings.seed = 5;
  settings.budget = 800;
  // Each thread count gets a pool and a problem of its own, with the same settings and seed.
  const auto searchOn = [&](std::size_t threads) {
    WorkerPool pool(threads);
    CalibrationProblem problem(record(), catchment, defaultBounds(), period,
                               Objective::kge, pool);
    return search(problem, settings);
  };
  const SearchResult one = searchOn(1);
  ASSERT_EQ(one.trace.size(), settings.budget);
  expectSameResult(one, searchOn(2));
}

}  // namespace
}  // namespace fit
}  // namespace tamru
