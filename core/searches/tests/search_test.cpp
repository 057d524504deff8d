// The search methods of our own (SCE-UA, DDS) on small analytic problems:
// recovery of a known optimum, the budget, the stopping rules, results
// independent of the number of threads, checkpoint and resume, and
// interruption.

#include "core/searches/search.h"
#include "core/searches/checkpoint_text.h"
#include "core/searches/methods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/fingerprint_hash.h"
#include "formats/number_format.h"
#include "tests/support/case_table.h"
#include "core/searches/tests/search_test_support.h"

namespace tamru {
namespace fit {
namespace search_test {
namespace {

using case_table::CaseName;

// Settings for one method, budget and seed; every other setting keeps its default.
SearchSettings settingsFor(Method method, std::uint64_t budget,
                           std::uint64_t seed = 1) {
  SearchSettings settings;
  settings.method = method;
  settings.budget = budget;
  settings.seed = seed;
  return settings;
}

// --- Recovery of a known optimum ---

struct RecoveryCase {
  const char* name;
  Method method;
  std::vector<double> lower;
  std::vector<double> upper;
  // The lowest value of each objective is 0, reached at optimum.
  Objective objective;
  Point optimum;
  std::uint64_t budget;
  double valueTolerance;  // above the optimum's value 0
  double pointTolerance;  // on every coordinate
};

class Recovery : public ::testing::TestWithParam<RecoveryCase> {};

// Checks the best value, checks each coordinate against both the optimum and the box, and checks
// that no more than the budget was spent.
TEST_P(Recovery, FindsTheOptimum) {
  const RecoveryCase& c = GetParam();
  FunctionProblem problem(c.lower, c.upper, c.objective);
  const SearchResult result = search(problem, settingsFor(c.method, c.budget));
  EXPECT_LE(result.bestValue, c.valueTolerance);
  ASSERT_EQ(result.best.size(), c.optimum.size());
  for (std::size_t j = 0; j < c.optimum.size(); ++j) {
    EXPECT_NEAR(result.best[j], c.optimum[j], c.pointTolerance)
        << "dimension " << j;
    EXPECT_GE(result.best[j], c.lower[j]);
    EXPECT_LE(result.best[j], c.upper[j]);
  }
  EXPECT_LE(result.evaluations, c.budget);
}

// Inside the box on every coordinate, away from its centre.
const Point sphereCenter{1.5, -2, 0.25};
// Its middle coordinate equals the zero-width bound 0.7 of the ZeroWidth cases, so the optimum can
// be reached there.
const Point centerOffWidth{1, 0.7, -3};

// DDS moves few dimensions at a time late in the search, with steps of a
// fixed size: in Rosenbrock's curved valley it gets near the optimum, not
// onto it.
INSTANTIATE_TEST_SUITE_P(
    Table, Recovery,
    ::testing::Values(RecoveryCase{"SceUaShiftedSphere",
                                   Method::sceua,
                                   {-5, -5, -5},
                                   {5, 5, 5},
                                   shiftedSphere(sphereCenter),
                                   sphereCenter,
                                   20000,
                                   1e-6,
                                   1e-3},
                      RecoveryCase{"SceUaRosenbrock2",
                                   Method::sceua,
                                   {-2, -2},
                                   {2, 2},
                                   rosenbrock(),
                                   {1, 1},
                                   20000,
                                   1e-6,
                                   1e-3},
                      RecoveryCase{"SceUaRosenbrock4",
                                   Method::sceua,
                                   {-2, -2, -2, -2},
                                   {2, 2, 2, 2},
                                   rosenbrock(),
                                   {1, 1, 1, 1},
                                   20000,
                                   1e-5,
                                   1e-2},
                      RecoveryCase{"SceUaZeroWidth",
                                   Method::sceua,
                                   {-5, 0.7, -5},
                                   {5, 0.7, 5},
                                   shiftedSphere(centerOffWidth),
                                   centerOffWidth,
                                   20000,
                                   1e-6,
                                   1e-3},
                      RecoveryCase{"DdsShiftedSphere",
                                   Method::dds,
                                   {-5, -5, -5},
                                   {5, 5, 5},
                                   shiftedSphere(sphereCenter),
                                   sphereCenter,
                                   3000,
                                   1e-4,
                                   1e-2},
                      RecoveryCase{"DdsRosenbrock2",
                                   Method::dds,
                                   {-2, -2},
                                   {2, 2},
                                   rosenbrock(),
                                   {1, 1},
                                   5000,
                                   0.1,
                                   0.5},
                      RecoveryCase{"DdsZeroWidth",
                                   Method::dds,
                                   {-5, 0.7, -5},
                                   {5, 0.7, 5},
                                   shiftedSphere(centerOffWidth),
                                   centerOffWidth,
                                   3000,
                                   1e-4,
                                   1e-2}),
    CaseName());

// A dimension of zero width keeps its one value exactly.
TEST(ZeroWidth, EveryPointHoldsTheBound) {
  // Bits are compared, so any arithmetic on the fixed coordinate that rounds it away from 0.7
  // would show, for example a mean of three copies.
  for (Method method : {Method::sceua, Method::dds}) {
    FunctionProblem problem({-5, 0.7, -5}, {5, 0.7, 5},
                            shiftedSphere(centerOffWidth));
    const SearchResult result = search(problem, settingsFor(method, 2000));
    for (const TraceRow& row : result.trace) {
      // Every evaluated point is checked, not just the best.
      ASSERT_EQ(bitsOf(row.point[1]), bitsOf(0.7)) << methodKey(method);
    }
  }
}

// The value of a fixed dimension that the objective ignores changes
// nothing else: 0.7 three times summed and divided by 3 is not 0.7, yet the
// search takes the same steps as with 0.5, whose sums are exact.
TEST(ZeroWidth, ValueOfTheFixedDimensionChangesNothingElse) {
  const Objective sphere = shiftedSphere({1, 0, -3});
  // The middle coordinate is set to 0 before the sphere is called, so its value cannot reach the
  // objective.
  const Objective ignoringTheMiddle = [&](const Point& x) {
    return sphere({x[0], 0, x[2]});
  };
  for (Method method : {Method::sceua, Method::dds}) {
    std::vector<SearchResult> results;
    // 0.5 sums exactly and 0.7 does not; that is the only difference between the two runs.
    for (double fixed : {0.5, 0.7}) {
      FunctionProblem problem({-5, fixed, -5}, {5, fixed, 5},
                              ignoringTheMiddle);
      results.push_back(search(problem, settingsFor(method, 1000)));
    }
    // The lengths are compared first, so the indexed comparison below stays in range.
    ASSERT_EQ(results[0].trace.size(), results[1].trace.size());
    for (std::size_t i = 0; i < results[0].trace.size(); ++i) {
      const TraceRow& half = results[0].trace[i];
      const TraceRow& other = results[1].trace[i];
      // The value and both free coordinates must match bit for bit at every step; the middle
      // coordinate differs by design and is not compared.
      ASSERT_EQ(bitsOf(half.value), bitsOf(other.value)) << methodKey(method);
      ASSERT_EQ(bitsOf(half.point[0]), bitsOf(other.point[0]));
      ASSERT_EQ(bitsOf(half.point[2]), bitsOf(other.point[2]));
    }
  }
}

// With the optimum in a corner, reflections and steps keep leaving the box:
// no point outside it is ever evaluated, and the corner is still found.
// DDS steps of 3 widths also reflect past the other bound.
TEST(Box, HoldsEveryEvaluatedPoint) {
  // Two coordinates sit at the upper bound and one at the lower bound.
  const Point corner{5, -5, 5};
  const std::vector<double> lower{-5, -5, -5};
  const std::vector<double> upper{5, 5, 5};
  // Each pair is a method and its perturbation; the perturbation of 3 is run with DDS only.
  const std::vector<std::pair<Method, double>> runs{
      {Method::sceua, 0.2}, {Method::dds, 0.2}, {Method::dds, 3}};
  for (const auto& [method, perturbation] : runs) {
    SCOPED_TRACE(std::string(methodKey(method)) + " " +
                 std::to_string(perturbation));
    FunctionProblem problem(lower, upper, shiftedSphere(corner));
    SearchSettings settings = settingsFor(method, 3000);
    // Set after settingsFor, which leaves the perturbation at its default.
    settings.perturbation = perturbation;
    const SearchResult result = search(problem, settings);
    for (const TraceRow& row : result.trace) {
      for (std::size_t j = 0; j < row.point.size(); ++j) {
        // Every traced point lies within the box, not only the best one.
        ASSERT_GE(row.point[j], lower[j]);
        ASSERT_LE(row.point[j], upper[j]);
      }
    }
    for (std::size_t j = 0; j < corner.size(); ++j) {
      // The corner is still reached to within 1e-2 on each coordinate.
      EXPECT_NEAR(result.best[j], corner[j], 1e-2);
    }
  }
}

// DDS perturbs each dimension with probability 1 - ln(i) / ln(m), at least
// one: early candidates differ from the current point in many of the 10
// dimensions, the last ones in about one. On a sphere no two values tie, so
// the current point is the best so far.
TEST(DdsNeighbourhood, NarrowsAsTheBudgetIsSpent) {
  // Ten dimensions in [-5, 5], with the sphere's centre at 1 in each.
  const std::size_t n = 10;
  FunctionProblem problem(std::vector<double>(n, -5), std::vector<double>(n, 5),
                          shiftedSphere(Point(n, 1)));
  const SearchResult result = search(problem, settingsFor(Method::dds, 1000));
  // The first five trace rows are the start points; the candidates follow them.
  const std::size_t start = 5;  // the random points DDS starts from
  Point current;
  // Finds the start point whose value equals the best after the five start rows. That point is
  // among those rows, so the loop ends within five steps.
  for (std::size_t i = 0; current.empty(); ++i) {
    if (result.trace[i].value == result.trace[start - 1].best) {
      current = result.trace[i].point;
    }
  }
  std::vector<std::size_t> changed;
  for (std::size_t i = start; i < result.trace.size(); ++i) {
    const TraceRow& row = result.trace[i];
    std::size_t count = 0;
    // Counts the coordinates in which the candidate differs from the current point.
    for (std::size_t j = 0; j < n; ++j) count += row.point[j] != current[j];
    // At least one dimension is always moved, or the candidate would repeat the current point.
    ASSERT_GE(count, 1u) << "evaluation " << row.evaluation;
    changed.push_back(count);
    // A row whose value equals the best so far has just become the best, so it is the new current
    // point.
    if (row.value == row.best) current = row.point;
  }
  // The mean number of changed dimensions over size candidates, starting at first.
  const auto meanOf = [&](std::size_t first, std::size_t size) {
    double sum = 0;
    for (std::size_t i = first; i < first + size; ++i) sum += changed[i];
    return sum / size;
  };
  // By the formula above, at i = 10 of m = 1000 the probability is 1 - ln 10 / ln 1000 = 2/3,
  // about 6.7 of 10 dimensions. Near the end the probability falls toward 0 and the at-least-one
  // rule leaves about 1. The bounds 3.0 and 1.3 leave room between these.
  EXPECT_GT(meanOf(0, 100), 3.0);
  EXPECT_LT(meanOf(changed.size() - 100, 100), 1.3);
}

// A NaN value ranks as the worst: the search goes on, the trace keeps it.
TEST(NotANumber, CountsAsTheWorstValue) {
  for (Method method : {Method::sceua, Method::dds}) {
    // The optimum at (1, 1) lies outside the NaN half of the box, where x[0] is negative.
    const Objective sphere = shiftedSphere({1, 1});
    FunctionProblem problem({-5, -5}, {5, 5}, [&](const Point& x) {
      return x[0] < 0 ? nan : sphere(x);
    });
    const SearchResult result = search(problem, settingsFor(method, 3000));
    EXPECT_NEAR(result.best[0], 1, 1e-2) << methodKey(method);
    EXPECT_NEAR(result.best[1], 1, 1e-2) << methodKey(method);
    std::size_t nans = 0;
    for (const TraceRow& row : result.trace) {
      if (std::isnan(row.value)) ++nans;
      // A NaN never becomes the best so far.
      ASSERT_FALSE(std::isnan(row.best)) << methodKey(method);
    }
    // At least one NaN was really evaluated, so the NaN ranking was put to use.
    EXPECT_GT(nans, 0u) << methodKey(method);
  }
}

// --- Settings and bounds refused ---

struct RefusalCase {
  const char* name;
  Method method;
  std::vector<double> lower;
  std::vector<double> upper;
  std::function<void(SearchSettings&)> change;
  const char* message;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Bad bounds or settings must throw std::invalid_argument with the exact message before the
// problem sees any point.
TEST_P(Refusal, ThrowsBeforeAnyEvaluation) {
  const RefusalCase& c = GetParam();
  FunctionProblem problem(c.lower, c.upper, shiftedSphere({0, 0}));
  SearchSettings settings = settingsFor(c.method, 100);
  // Cases without a change use the default settings.
  if (c.change) c.change(settings);
  try {
    search(problem, settings);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
  // batchSizes records each batch the problem evaluated, so an empty record means no evaluation
  // took place.
  EXPECT_TRUE(problem.batchSizes.empty());
}

// Bounds are numbered from 1: an infinite upper[0] is bound 1, and a NaN lower[1] is bound 2.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(RefusalCase{"LowerAboveUpper",
                                  Method::sceua,
                                  {0, 1},
                                  {1, 0.5},
                                  {},
                                  "bound 2: lower is above upper"},
                      RefusalCase{"InfiniteBound",
                                  Method::dds,
                                  {0, 0},
                                  {inf, 1},
                                  {},
                                  "bound 1 is not finite"},
                      RefusalCase{"NaNBound",
                                  Method::sceua,
                                  {0, nan},
                                  {1, 1},
                                  {},
                                  "bound 2 is not finite"},
                      RefusalCase{"SizesDiffer",
                                  Method::dds,
                                  {0, 0},
                                  {1},
                                  {},
                                  "the bounds have 2 lower and 1 upper values"},
                      RefusalCase{
                          "OnePointPerComplex",
                          Method::sceua,
                          {0, 0},
                          {1, 1},
                          [](SearchSettings& s) { s.pointsPerComplex = 1; },
                          "SCE-UA needs at least 2 points per complex"},
                      RefusalCase{"NoPerturbation",
                                  Method::dds,
                                  {0, 0},
                                  {1, 1},
                                  [](SearchSettings& s) { s.perturbation = 0; },
                                  "DDS needs a positive, finite perturbation"},
                      RefusalCase{"EmptyDdsLoop",
                                  Method::dds,
                                  {0, 0},
                                  {1, 1},
                                  [](SearchSettings& s) { s.ddsLoop = 0; },
                                  "a DDS loop needs at least 1 evaluation"}),
    CaseName());

// --- The budget ---

struct BudgetCase {
  const char* name;
  Method method;
  std::uint64_t budget;
};

class Budget : public ::testing::TestWithParam<BudgetCase> {};

// A batch that would pass the budget is cut to it: exactly the budget is
// spent, the initial population (SCE-UA: 2 complexes of 5 points; DDS: 5
// points, the smallest budgets) included.
TEST_P(Budget, IsSpentExactly) {
  // The test expects the budget, not a stopping rule, to end each of these runs.
  const BudgetCase& c = GetParam();
  FunctionProblem problem({-5, -5}, {5, 5}, rosenbrock());
  const SearchResult result = search(problem, settingsFor(c.method, c.budget));
  EXPECT_EQ(result.reason, StopReason::budget);
  EXPECT_EQ(result.evaluations, c.budget);
  // One trace row per evaluation.
  EXPECT_EQ(result.trace.size(), c.budget);
  std::uint64_t evaluated = 0;
  // The batch sizes the problem saw add up to the budget, so the cut happens before evaluation,
  // not by dropping results afterwards.
  for (std::size_t size : problem.batchSizes) evaluated += size;
  EXPECT_EQ(evaluated, c.budget);
  for (std::size_t i = 0; i < result.trace.size(); ++i) {
    // Rows are numbered from 1, without gaps.
    EXPECT_EQ(result.trace[i].evaluation, i + 1);
  }
}

// For n = 2 the SCE-UA initial population is 2 complexes of 5, so a budget of 10 spends only that
// population and 11 spends one point more. DDS starts with 5 points. A budget of 137 ends inside a
// loop for both methods, where the last batch must be cut.
INSTANTIATE_TEST_SUITE_P(
    Table, Budget,
    ::testing::Values(BudgetCase{"SceUaInitial", Method::sceua, 10},
                      BudgetCase{"SceUaInitialAndOne", Method::sceua, 11},
                      BudgetCase{"SceUaWithinLoops", Method::sceua, 137},
                      BudgetCase{"DdsStart", Method::dds, 5},
                      BudgetCase{"DdsStartAndOne", Method::dds, 6},
                      BudgetCase{"DdsLonger", Method::dds, 137}),
    CaseName());

// --- The smallest budget: one first sample or generation ---

struct MinimumBudgetCase {
  const char* name;
  Method method;
  std::size_t dimension;
  std::function<void(SearchSettings&)> change;
  std::uint64_t minimum;
};

class MinimumBudget : public ::testing::TestWithParam<MinimumBudgetCase> {
 protected:
  // Runs the case's method with the given budget and the case's settings change; the caller keeps
  // problem so it can inspect the batches.
  SearchResult searchWith(std::uint64_t budget, FunctionProblem& problem) {
    const MinimumBudgetCase& c = GetParam();
    SearchSettings settings = settingsFor(c.method, budget);
    if (c.change) c.change(settings);
    return search(problem, settings);
  }
  // A sphere centred at 0.25 in [-1, 1]^n, made new for each run so that the batch records do not
  // mix.
  FunctionProblem problem() const {
    const std::size_t n = GetParam().dimension;
    return FunctionProblem(std::vector<double>(n, -1),
                           std::vector<double>(n, 1),
                           shiftedSphere(Point(n, 0.25)));
  }
};

// One below the minimum is refused before any evaluation, naming the
// method and the minimum; the minimum itself runs and spends it.
TEST_P(MinimumBudget, IsOneFirstSampleOrGeneration) {
  const MinimumBudgetCase& c = GetParam();
  FunctionProblem below = problem();
  try {
    // One below the minimum must be refused.
    searchWith(c.minimum - 1, below);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(error.what(), std::string(methodKey(c.method)) +
                                " needs a budget of at least " +
                                std::to_string(c.minimum) + " here");
  }
  // The refusal comes before the problem sees any point.
  EXPECT_TRUE(below.batchSizes.empty());
  FunctionProblem at = problem();
  const SearchResult result = searchWith(c.minimum, at);
  EXPECT_EQ(result.evaluations, c.minimum);
  // The minimum is spent as a single first batch.
  EXPECT_EQ(at.batchSizes.front(), c.minimum);
}

// SCE-UA at n = 1 has max(1, 2) = 2 complexes of 3 points, so 6. At n = 2 it has 2 of 5, so 10. At
// n = 13 it has 13 of 27, so 351. CMA-ES at n = 13 needs 4 + floor(3 ln 13) = 4 + floor(7.69) =
// 11, and at n = 1 the 4 + 0 is raised to 5.
INSTANTIATE_TEST_SUITE_P(
    Table, MinimumBudget,
    ::testing::Values(
        // complexes max(n, 2) of 2n + 1 points
        MinimumBudgetCase{"SceUa1", Method::sceua, 1, {}, 6},
        MinimumBudgetCase{"SceUa2", Method::sceua, 2, {}, 10},
        MinimumBudgetCase{"SceUa13", Method::sceua, 13, {}, 351},
        MinimumBudgetCase{"SceUaGivenShape", Method::sceua, 13,
                          [](SearchSettings& s) {
                            // A shape given in the settings replaces the dimension-based one: 3 ×
                            // 4 = 12, even at n = 13.
                            s.complexes = 3;
                            s.pointsPerComplex = 4;
                          },
                          12},
        // five random points, whatever the dimension
        MinimumBudgetCase{"Dds1", Method::dds, 1, {}, 5},
        MinimumBudgetCase{"Dds13", Method::dds, 13, {}, 5},
        // 4 + floor(3 ln n), at least 5
        MinimumBudgetCase{"Cmaes1", Method::cmaes, 1, {}, 5},
        MinimumBudgetCase{"Cmaes13", Method::cmaes, 13, {}, 11},
        // 10 n, at least 7 and 5
        MinimumBudgetCase{"Sade13", Method::sade, 13, {}, 130},
        MinimumBudgetCase{"Pso13", Method::pso, 13, {}, 130},
        MinimumBudgetCase{"PsoGivenPopulation", Method::pso, 13,
                          [](SearchSettings& s) { s.populationSize = 8; }, 8}),
    CaseName());

// The method table names every method once, in the order of allMethods(),
// and its keys are what the doors list.
TEST(MethodTable, KeysParseBackAndAreListedInOrder) {
  // Builds the list in the form a, b, c or d from the method table, to compare it with
  // methodKeysText().
  std::string listed;
  for (std::size_t k = 0; k < allMethods().size(); ++k) {
    const Method method = allMethods()[k];
    // Every key parses back to its own method.
    EXPECT_EQ(parseMethod(methodKey(method)), method);
    // No separator before the first key, or before the last key, and a comma between the others.
    listed += (k == 0 ? "" : k + 1 == allMethods().size() ? " or " : ", ") +
              std::string(methodKey(method));
  }
  EXPECT_EQ(methodKeysText(), listed);
  EXPECT_EQ(listed, "sceua, dds, cmaes, sade or pso");
  // Keys are matched exactly as written: upper case is refused, and so is the empty string.
  EXPECT_FALSE(parseMethod("SCEUA"));
  EXPECT_FALSE(parseMethod(""));
}

// The initial population is one batch; then every batch holds one point of
// each complex at most (reflections, contractions, random points of one
// evolution step), the reflections of all complexes at once.
TEST(SceUaBatches, EvaluateTheComplexesTogether) {
  // n = 3 gives 3 complexes, each of 2n + 1 = 7 points.
  FunctionProblem problem({-5, -5, -5}, {5, 5, 5}, rosenbrock());
  search(problem, settingsFor(Method::sceua, 2000));
  ASSERT_GT(problem.batchSizes.size(), 1u);
  // The initial population of 21 points is one batch.
  EXPECT_EQ(problem.batchSizes.front(), 3u * 7u);
  // The next batch holds the first reflections of the three complexes together.
  EXPECT_EQ(problem.batchSizes[1], 3u);
  for (std::size_t i = 1; i < problem.batchSizes.size(); ++i) {
    EXPECT_GE(problem.batchSizes[i], 1u);
    // No later batch holds more than one point per complex.
    EXPECT_LE(problem.batchSizes[i], 3u);
  }
}

// --- Stopping rules ---

// A flat objective never improves: in every step each complex tries a
// reflection, a contraction and a random point (2 complexes, 5 steps: 30
// evaluations a loop after the 10 of the initial population), and the rule
// fires after exactly `loops` loops.
TEST(ImprovementRule, EndsAfterTheGivenLoopsWithoutImprovement) {
  for (std::size_t loops : {1u, 3u}) {
    // A constant value, so no evaluation ever improves on the best.
    FunctionProblem problem({0, 0}, {1, 1}, [](const Point&) { return 1.0; });
    SearchSettings settings = settingsFor(Method::sceua, 100000);
    settings.loops = loops;
    // Keeps the convergence rule from stopping the run first, so the improvement rule is what ends
    // it.
    settings.convergence = 0;
    const SearchResult result = search(problem, settings);
    EXPECT_EQ(result.reason, StopReason::improvement) << loops;
    // For loops 1 this is 40 evaluations, for loops 3 it is 100.
    EXPECT_EQ(result.evaluations, 10 + 30 * loops) << loops;
  }
}

// The best value drops once, by the first point of the first loop: the
// rule compares with the best of `loops` loops before, so with 2 loops it
// fires after the third (10 + 28 + 30 + 30 evaluations: the improving
// point saves its complex a contraction and a random point).
TEST(ImprovementRule, ComparesWithTheBestLoopsBefore) {
  std::uint64_t evaluated = 0;
  FunctionProblem problem({0, 0}, {1, 1}, [&](const Point&) {
    // The 11th evaluation, the first one after the initial 10, is the only value below 2.
    return ++evaluated == 11 ? 1.0 : 2.0;
  });
  SearchSettings settings = settingsFor(Method::sceua, 100000);
  settings.loops = 2;
  settings.convergence = 0;
  const SearchResult result = search(problem, settings);
  EXPECT_EQ(result.reason, StopReason::improvement);
  // After loop 2 the best of 1 still beats the 2 that the initial population left two loops
  // earlier. After loop 3 the best only equals the best of loop 1, and the rule fires.
  EXPECT_EQ(result.evaluations, 98u);
  // The single improving value is the one the result keeps.
  EXPECT_EQ(result.bestValue, 1.0);
}

// loops 0 turns the rule off: a flat objective runs to the budget.
TEST(ImprovementRule, OffWithZeroLoops) {
  FunctionProblem problem({0, 0}, {1, 1}, [](const Point&) { return 1.0; });
  SearchSettings settings = settingsFor(Method::sceua, 1000);
  settings.loops = 0;
  settings.convergence = 0;
  // With the rule off and convergence 0, only the budget of 1000 ends the flat run.
  EXPECT_EQ(search(problem, settings).reason, StopReason::budget);
}

// A looser threshold stops earlier, both by convergence.
TEST(ConvergenceRule, FiresAtTheThreshold) {
  // The evaluations spent under the previous, looser threshold.
  std::uint64_t previous = 0;
  for (double threshold : {1e-1, 1e-3}) {
    FunctionProblem problem({-5, -5}, {5, 5}, shiftedSphere({1, 2}));
    SearchSettings settings = settingsFor(Method::sceua, 100000);
    settings.convergence = threshold;
    // Turns the improvement rule off, so convergence alone ends each run.
    settings.loops = 0;
    const SearchResult result = search(problem, settings);
    EXPECT_EQ(result.reason, StopReason::convergence) << threshold;
    // The threshold of 1e-3 must take more evaluations than 1e-1.
    EXPECT_GT(result.evaluations, previous) << threshold;
    previous = result.evaluations;
  }
}

// A box without width is converged from the start: the search ends after
// the initial population (SCE-UA: 2 complexes of 5 points; DDS: 5 points).
TEST(ConvergenceRule, BoxWithoutWidthEndsAfterTheStart) {
  // Each method paired with the size of its initial population.
  const std::vector<std::pair<Method, std::uint64_t>> starts{
      {Method::sceua, 10}, {Method::dds, 5}};
  for (const auto& [method, start] : starts) {
    // Both dimensions have zero width, so every point is (0.5, -1).
    FunctionProblem problem({0.5, -1}, {0.5, -1}, shiftedSphere({0, 0}));
    SearchSettings settings = settingsFor(method, 1000);
    // Even a threshold of 0 is met here, because the points do not differ at all.
    settings.convergence = 0;
    const SearchResult result = search(problem, settings);
    EXPECT_EQ(result.reason, StopReason::convergence) << methodKey(method);
    // Nothing beyond the initial population is evaluated.
    EXPECT_EQ(result.evaluations, start) << methodKey(method);
    EXPECT_EQ(result.best, (Point{0.5, -1})) << methodKey(method);
  }
}

// --- Seeds and threads ---

class Reproducible : public ::testing::TestWithParam<Method> {};

TEST_P(Reproducible, SameSeedSameResultWhateverTheThreads) {
  std::optional<SearchResult> first;
  for (std::size_t threads : {1u, 2u, 4u}) {
    // Only the thread count passed to the problem changes between the runs.
    FunctionProblem problem({-2, -2, -2}, {2, 2, 2}, rosenbrock(), threads);
    SearchResult result = search(problem, settingsFor(GetParam(), 1500, 7));
    if (first) {
      SCOPED_TRACE(threads);
      // Each later run must equal the first, compared by expectSameResult.
      expectSameResult(*first, result);
    } else {
      // The 1-thread run is the reference.
      first = std::move(result);
    }
  }
}

// Seeds 1 and 2 on the same problem.
TEST_P(Reproducible, OtherSeedOtherTrace) {
  FunctionProblem problem({-2, -2, -2}, {2, 2, 2}, rosenbrock());
  const SearchResult one = search(problem, settingsFor(GetParam(), 300, 1));
  const SearchResult two = search(problem, settingsFor(GetParam(), 300, 2));
  // The first evaluated points already differ, so the seed reaches the initial sample.
  EXPECT_NE(bitsOf(one.trace.front().point), bitsOf(two.trace.front().point));
  EXPECT_NE(bitsOf(one.best), bitsOf(two.best));
}

INSTANTIATE_TEST_SUITE_P(Methods, Reproducible,
                         ::testing::Values(Method::sceua, Method::dds),
                         [](const ::testing::TestParamInfo<Method>& info) {
                           // The test names are the method keys.
                           return std::string(methodKey(info.param));
                         });

// --- Checkpoint, resume and interruption ---

struct Recorded {
  SearchResult result;
  std::vector<Checkpoint> checkpoints;
  // How many batches the problem had evaluated when the stop was first granted.
  std::size_t batchesWhenStopped = 0;
};

// A sphere with a region of NaN values, so that checkpoints carry them.
FunctionProblem resumeProblem() {
  const Objective sphere = shiftedSphere({1, -2, 0.5});
  // sphere is captured by value because the objective outlives this function.
  return FunctionProblem({-5, -5, -5}, {5, 5, 5}, [sphere](const Point& x) {
    return x[0] > 3.5 ? nan : sphere(x);
  });
}

SearchSettings resumeSettings(Method method) {
  // A budget of 1200 and a seed of 3.
  SearchSettings settings = settingsFor(method, 1200, 3);
  // A DDS loop of 40 evaluations; the Resume table counts one checkpoint for the start and one for
  // each loop after it.
  settings.ddsLoop = 40;
  // The inputs text is recorded in the checkpoint and must match on resume, as the OtherInputs
  // case shows.
  settings.inputs = "the test's inputs";
  return settings;
}

// Runs, keeping every checkpoint; asks to stop once `stopAfter`
// checkpoints were offered.
Recorded runRecorded(Method method,
                     std::optional<std::size_t> stopAfter = std::nullopt,
                     const Checkpoint* resume = nullptr,
                     SearchSettings settings = {}) {
  // Default settings have empty inputs, so an empty field means no settings were given;
  // resumeSettings always sets the inputs.
  if (settings.inputs.empty()) settings = resumeSettings(method);
  FunctionProblem problem = resumeProblem();
  Recorded recorded;
  // Starts from the resumed checkpoint, so the journal updates continue it.
  CheckpointLog log(resume ? *resume : Checkpoint{});
  Observer observer;
  // Each offered update is applied to the log, which keeps every checkpoint in held.
  observer.checkpoint = [&](const CheckpointUpdate& update) { log(update); };
  observer.stopRequested = [&] {
    // Granted once stopAfter checkpoints were offered; never granted when stopAfter is empty.
    const bool stop = stopAfter && log.held.size() >= *stopAfter;
    // Records the batch count at the moment of the grant, for the check after the search.
    if (stop) recorded.batchesWhenStopped = problem.batchSizes.size();
    return stop;
  };
  recorded.result = search(problem, settings, observer, resume);
  recorded.checkpoints = log.held;
  if (stopAfter) {
    // No batch was evaluated after the stop was granted.
    EXPECT_EQ(problem.batchSizes.size(), recorded.batchesWhenStopped)
        << "evaluated after the stop";
  }
  return recorded;
}

struct ResumeCase {
  const char* name;
  Method method;
  std::size_t loops;  // checkpoints before the interruption
};

class Resume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(Resume, ContinuesToTheUninterruptedResult) {
  const ResumeCase& c = GetParam();
  // The uninterrupted run is the reference.
  const Recorded whole = runRecorded(c.method);
  // The run must offer more checkpoints than are taken before the stop, or the interruption would
  // come after the search had ended.
  ASSERT_GT(whole.checkpoints.size(), c.loops);

  // Stopped once c.loops checkpoints were offered.
  const Recorded interrupted = runRecorded(c.method, c.loops);
  EXPECT_EQ(interrupted.result.reason, StopReason::interrupted);
  ASSERT_EQ(interrupted.checkpoints.size(), c.loops);
  for (std::size_t i = 0; i < c.loops; ++i) {
    // The checkpoints offered before the stop equal those of the whole run.
    EXPECT_TRUE(interrupted.checkpoints[i] == whole.checkpoints[i]) << i;
  }

  // Resumes from the last checkpoint before the stop.
  const Recorded resumed =
      runRecorded(c.method, std::nullopt, &interrupted.checkpoints.back());
  // The result is bit for bit that of the run that was never interrupted.
  expectSameResult(whole.result, resumed.result);
  // The resumed run offers the checkpoints that followed, its journal
  // continuing the one it resumed.
  ASSERT_EQ(resumed.checkpoints.size(), whole.checkpoints.size() - c.loops);
  // The resumed checkpoints continue the whole run's list from index c.loops onward.
  for (std::size_t i = 0; i < resumed.checkpoints.size(); ++i) {
    EXPECT_TRUE(resumed.checkpoints[i] == whole.checkpoints[c.loops + i]) << i;
  }
}

// One checkpoint after the initial population or start, then one per loop: 3 for SCE-UA means two
// loops, and 21 for DDS means twenty.
INSTANTIATE_TEST_SUITE_P(
    Table, Resume,
    ::testing::Values(ResumeCase{"SceUaAfterInitial", Method::sceua, 1},
                      ResumeCase{"SceUaAfterTwoLoops", Method::sceua, 3},
                      ResumeCase{"SceUaAfterFiveLoops", Method::sceua, 6},
                      ResumeCase{"DdsAfterStart", Method::dds, 1},
                      ResumeCase{"DdsAfterThreeLoops", Method::dds, 4},
                      ResumeCase{"DdsAfterTwentyLoops", Method::dds, 21}),
    CaseName());

// Each checkpoint's journal is the previous one's with the rows evaluated
// since appended: one row an evaluation, the value and the point exactly.
TEST(Journal, GrowsByAppendingOneRowAnEvaluation) {
  for (Method method : {Method::sceua, Method::dds}) {
    SCOPED_TRACE(methodKey(method));
    const Recorded run = runRecorded(method);
    std::string previous;
    for (const Checkpoint& checkpoint : run.checkpoints) {
      // compare returns 0 when the new journal begins with the whole previous one, so the journal
      // only ever grows at its end.
      ASSERT_EQ(checkpoint.journal.compare(0, previous.size(), previous), 0);
      previous = checkpoint.journal;
    }
    const std::string& journal = run.checkpoints.back().journal;
    // Each row ends in a line break, so counting line breaks counts rows.
    const std::size_t rows = std::count(journal.begin(), journal.end(), '\n');
    // The last checkpoint may come before the final evaluations, so the journal can be shorter
    // than the trace.
    ASSERT_LE(rows, run.result.trace.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < rows; ++i) {
      const TraceRow& row = run.result.trace[i];
      // A row is the word row, then the value, then each coordinate, all in shortest text and
      // separated by blanks.
      std::string expected = "row " + shortestText(row.value);
      for (double x : row.point) expected += " " + shortestText(x);
      const std::size_t end = journal.find('\n', start);
      // Each journal row matches the trace row of the same index, NaN values included.
      ASSERT_EQ(journal.substr(start, end - start), expected) << "row " << i;
      start = end + 1;
    }
  }
}

// A journal that grew past its state (rows appended, then the program
// ended before the state was replaced) resumes from the state: the rows
// beyond it are dropped, and the first update cuts the journal back.
TEST(Journal, RowsBeyondTheStateAreDroppedOnResume) {
  const Recorded whole = runRecorded(Method::dds);
  ASSERT_GT(whole.checkpoints.size(), 5u);
  // The state of checkpoint 3 with the longer journal of checkpoint 4, as if the program had ended
  // between the two writes.
  Checkpoint grown = whole.checkpoints[3];
  grown.journal = whole.checkpoints[4].journal;
  const Recorded resumed = runRecorded(Method::dds, std::nullopt, &grown);
  // The extra rows change nothing in the result.
  expectSameResult(whole.result, resumed.result);
  // The first update after the resume is checkpoint 4 again: its journal is cut back to the state
  // and then regrown by the same rows.
  EXPECT_TRUE(resumed.checkpoints.front() == whole.checkpoints[4]);
}

// Without keeping the trace the result holds none, and is otherwise the
// same; checkpoints and resumes are the same too.
TEST(Journal, WithoutTheTraceTheResultAndCheckpointsAreTheSame) {
  for (Method method : {Method::sceua, Method::dds}) {
    SCOPED_TRACE(methodKey(method));
    const Recorded whole = runRecorded(method);
    SearchSettings lean = resumeSettings(method);
    // The only setting that changes.
    lean.keepTrace = false;
    const Recorded leanRun = runRecorded(method, std::nullopt, nullptr, lean);
    EXPECT_TRUE(leanRun.result.trace.empty());
    SearchResult expected = whole.result;
    // Apart from the trace, the lean result must equal the full one.
    expected.trace.clear();
    expectSameResult(expected, leanRun.result);
    ASSERT_EQ(leanRun.checkpoints.size(), whole.checkpoints.size());
    // The journal is written either way, so the last checkpoints match in full.
    EXPECT_TRUE(leanRun.checkpoints.back() == whole.checkpoints.back());
    // A checkpoint of a full run also resumes a lean search.
    const Recorded resumed =
        runRecorded(method, std::nullopt, &whole.checkpoints[2], lean);
    expectSameResult(expected, resumed.result);
  }
}

// The interruption ends the search with the best of what was evaluated.
TEST(Interruption, ReturnsTheBestSoFar) {
  for (Method method : {Method::sceua, Method::dds}) {
    FunctionProblem problem({-2, -2}, {2, 2}, rosenbrock());
    std::uint64_t reported = 0;
    double reportedBest = nan;
    std::size_t progressCalls = 0;
    Observer observer;
    observer.progress = [&](std::uint64_t evaluations, double best) {
      reported = evaluations;
      reportedBest = best;
      ++progressCalls;
    };
    // Granted before the first batch that starts with 50 or more evaluations already reported.
    observer.stopRequested = [&] { return reported >= 50; };
    const SearchResult result =
        search(problem, settingsFor(method, 1000), observer);
    SCOPED_TRACE(methodKey(method));
    EXPECT_EQ(result.reason, StopReason::interrupted);
    // One progress report for each evaluated batch.
    EXPECT_EQ(progressCalls, problem.batchSizes.size());
    EXPECT_EQ(result.evaluations, reported);
    EXPECT_GE(result.evaluations, 50u);
    // The last batch began with fewer than 50 evaluations reported, so the total stays under 50
    // plus that batch's size.
    EXPECT_LT(result.evaluations, 50u + problem.batchSizes.back());
    ASSERT_EQ(result.trace.size(), result.evaluations);
    double lowest = inf;
    // The lowest traced value, used to check the best.
    for (const TraceRow& row : result.trace)
      lowest = std::min(lowest, row.value);
    EXPECT_EQ(result.bestValue, lowest);
    EXPECT_EQ(result.bestValue, reportedBest);
    // The last trace row carries the same best.
    EXPECT_EQ(result.bestValue, result.trace.back().best);
  }
}

TEST(Interruption, AtOnceEvaluatesNothing) {
  for (Method method : {Method::sceua, Method::dds}) {
    FunctionProblem problem({-2, -2}, {2, 2}, rosenbrock());
    Observer observer;
    // Refuses the very first batch.
    observer.stopRequested = [] { return true; };
    const SearchResult result =
        search(problem, settingsFor(method, 1000), observer);
    EXPECT_EQ(result.reason, StopReason::interrupted) << methodKey(method);
    EXPECT_EQ(result.evaluations, 0u) << methodKey(method);
    // With nothing evaluated there is no best point, and the best value is infinity.
    EXPECT_TRUE(result.best.empty()) << methodKey(method);
    EXPECT_EQ(result.bestValue, inf) << methodKey(method);
    EXPECT_TRUE(problem.batchSizes.empty()) << methodKey(method);
  }
}

// --- Checkpoints that do not fit, and damaged ones ---

struct ResumeAttempt {
  // The checkpoint is written for SCE-UA on [-5, 5]^2; each case changes one of these fields so
  // that the checkpoint no longer fits.
  Method method = Method::sceua;
  std::vector<double> lower{-5, -5};
  std::vector<double> upper{5, 5};
  SearchSettings settings;
  Checkpoint checkpoint;
};

// Replaces the text of the line with this number (counted from 1), keeping its line break; the
// line must exist.
std::string replaceLine(std::string text, std::size_t number,
                        const std::string& line) {
  std::size_t start = 0;
  // Skips number - 1 line breaks to reach the start of the line.
  for (std::size_t i = 1; i < number; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  return text.replace(start, end - start, line);
}

// The text up to and including its count-th line break, so 20 keeps the first 20 lines.
std::string firstLines(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// Turns each line break into a carriage return followed by a line break.
std::string withCrLf(const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// The state's checksum line made again for the lines above it, and the
// journal's checksum on line 20 for the journal: a checkpoint written so,
// whose other faults the reading must then find.
std::string checksumOf(std::string_view text) {
  // A fresh fingerprint over this text alone, in the text form that reseal writes into the state.
  Fingerprint checksum;
  checksum.add(text);
  return checksum.text();
}

void reseal(Checkpoint& checkpoint) {
  std::string& state = checkpoint.state;
  // The start of the journal line, just past the line break before the journal key.
  const std::size_t journalLine = state.find("\njournal ") + 1;
  // The third blank on that line comes after the key, the row count and the byte count, and
  // precedes the checksum.
  const std::size_t checksumAt =
      state.find(' ', state.find(' ', state.find(' ', journalLine) + 1) + 1);
  // Puts the journal's checksum in place of the old one; the row count and the byte count stay as
  // they were.
  state.replace(checksumAt + 1,
                state.find('\n', checksumAt) - checksumAt - 1,
                checksumOf(checkpoint.journal));
  // The start of the state's checksum line.
  const std::size_t checksumLine = state.rfind("\nchecksum ") + 1;
  // Everything from the checksum line on is rebuilt: a checksum of the lines above it, then the
  // end line.
  state = state.substr(0, checksumLine) + "checksum " +
          checksumOf(state.substr(0, checksumLine)) + "\nend\n";
}

// A change of one character at `at` in text, as an editor or a bad disk
// makes it, the text's form kept.
void changeDigit(std::string& text, std::size_t at) {
  // Stops the case if the character is not a digit, since the change must keep the text's form.
  ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(text[at]))) << text;
  // 9 becomes 8 and any other digit becomes the next one, so the result is always a digit and the
  // length is kept.
  text[at] = text[at] == '9' ? '8' : static_cast<char>(text[at] + 1);
}

// An SCE-UA checkpoint after its initial population (2 complexes of 5
// points in [-5, 5]^2): lines 1-6 the common header, 7-8 the shape and loop
// bests, 9-18 the population, 19 the random state, 20 the journal's rows,
// bytes and checksum, 21 the state's checksum, 22 the end; its journal
// holds 10 rows.
ResumeAttempt firstSceUaCheckpoint() {
  ResumeAttempt attempt;
  // The settings the resume will use, with a budget of 1000.
  attempt.settings = settingsFor(Method::sceua, 1000);
  FunctionProblem problem(attempt.lower, attempt.upper, rosenbrock());
  Observer observer;
  bool first = true;
  observer.checkpoint = [&](const CheckpointUpdate& update) {
    // Keeps only the first update, the one made after the initial population.
    if (first) apply(attempt.checkpoint, update);
    first = false;
  };
  search(problem, settingsFor(Method::sceua, 40), observer);
  return attempt;
}

// Resumes the attempt; the message of what it throws.
std::string refusal(ResumeAttempt& attempt, bool& mismatch) {
  // The method resumed can differ from the one written, as in OtherMethod.
  attempt.settings.method = attempt.method;
  FunctionProblem problem(attempt.lower, attempt.upper, rosenbrock());
  try {
    search(problem, attempt.settings, {}, &attempt.checkpoint);
  } catch (const CheckpointMismatch& error) {
    mismatch = true;
    return error.what();
  } catch (const std::runtime_error& error) {
    mismatch = false;
    // Damage is found before any evaluation.
    EXPECT_TRUE(problem.batchSizes.empty());
    return error.what();
  }
  // A resume that succeeds fails the case.
  ADD_FAILURE() << "no exception";
  return "";
}

struct RefusedCheckpointCase {
  const char* name;
  std::function<void(ResumeAttempt&)> change;
  bool mismatch;  // else damaged
  const char* message;
};

class RefusedCheckpoint
    : public ::testing::TestWithParam<RefusedCheckpointCase> {};

TEST_P(RefusedCheckpoint, IsRefusedWithItsReason) {
  const RefusedCheckpointCase& c = GetParam();
  // A fresh checkpoint for each case, changed only by that case.
  ResumeAttempt attempt = firstSceUaCheckpoint();
  c.change(attempt);
  bool mismatch = false;
  EXPECT_EQ(refusal(attempt, mismatch), c.message);
  EXPECT_EQ(mismatch, c.mismatch);
}

// A mismatch names the header line that differs, and damage names the line where reading failed.
// Cases that rewrite a line reseal the checksums, so the fault under test is found rather than the
// checksum; the cases left unsealed show the checksum catching the change.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCheckpoint,
    ::testing::Values(
        RefusedCheckpointCase{
            "OtherInputs",
            [](ResumeAttempt& a) { a.settings.inputs = "other data"; }, true,
            "the checkpoint is of another calibration; this one is \"other "
            "data\""},
        RefusedCheckpointCase{"OtherMethod",
                              [](ResumeAttempt& a) { a.method = Method::dds; },
                              true,
                              "checkpoint line 3: a checkpoint of method "
                              "sceua, the search is dds"},
        RefusedCheckpointCase{"OtherDimension",
                              [](ResumeAttempt& a) {
                                // A third dimension, in [0, 1].
                                a.lower.push_back(0);
                                a.upper.push_back(1);
                              },
                              true,
                              "checkpoint line 4: a problem of 2 dimensions, "
                              "this one has 3"},
        RefusedCheckpointCase{
            "OtherBounds", [](ResumeAttempt& a) { a.upper[1] = 4.5; }, true,
            "checkpoint line 6: upper bound 2 is 5, the problem's is 4.5"},
        RefusedCheckpointCase{
            "OtherComplexes",
            [](ResumeAttempt& a) { a.settings.complexes = 3; }, true,
            "checkpoint line 7: 2 complexes of 5 points, the search has 3 "
            "of 5"},
        RefusedCheckpointCase{"NewerVersion",
                              [](ResumeAttempt& a) {
                                // The version line is raised to 4 and resealed, so the version
                                // check itself is reached.
                                a.checkpoint.state =
                                    replaceLine(a.checkpoint.state, 1,
                                                "tamru-search-checkpoint 4");
                                reseal(a.checkpoint);
                              },
                              true,
                              "checkpoint line 1: format version 4, this "
                              "program reads version 3"},
        // Written before checkpoints carried checksums: nothing tells their
        // values from changed ones.
        RefusedCheckpointCase{"OlderVersionWithoutChecksums",
                              [](ResumeAttempt& a) {
                                a.checkpoint.state =
                                    replaceLine(a.checkpoint.state, 1,
                                                "tamru-search-checkpoint 2");
                              },
                              true,
                              "checkpoint line 1: format version 2 of an "
                              "older program, without checksums, is not "
                              "trusted: start the search again"},
        RefusedCheckpointCase{"ValueChangedInTheState",
                              [](ResumeAttempt& a) {
                                // The character before the line break that ends the first member
                                // line, which is its last digit.
                                std::string& state = a.checkpoint.state;
                                // The last digit of the first member.
                                changeDigit(state,
                                            state.find('\n', state.find(
                                                "\nmember ") + 1) - 1);
                              },
                              false,
                              "checkpoint line 21 is damaged: the checksum "
                              "does not match the lines above it: the "
                              "checkpoint was changed after it was written"},
        RefusedCheckpointCase{"InputsChangedInTheState",
                              [](ResumeAttempt& a) {
                                // Not resealed, so the changed inputs line fails the checksum
                                // instead of matching as another calibration.
                                a.checkpoint.state = replaceLine(
                                    a.checkpoint.state, 2, "inputs other");
                              },
                              false,
                              "checkpoint line 21 is damaged: the checksum "
                              "does not match the lines above it: the "
                              "checkpoint was changed after it was written"},
        RefusedCheckpointCase{"ChecksumLineRemoved",
                              [](ResumeAttempt& a) {
                                a.checkpoint.state =
                                    firstLines(a.checkpoint.state, 20) +
                                    "end\n";
                              },
                              false,
                              "checkpoint line 21 is damaged: \"checksum\" "
                              "expected before the last line"},
        RefusedCheckpointCase{"ValueChangedInTheJournal",
                              [](ResumeAttempt& a) {
                                // The journal's last digit is changed while the state's checksum
                                // of the journal stays the same.
                                std::string& journal = a.checkpoint.journal;
                                changeDigit(journal,
                                            journal.find_last_of("0123456789"));
                              },
                              false,
                              "checkpoint line 20 is damaged: the journal's "
                              "first 614 bytes do not match the checksum "
                              "recorded here: the journal was changed after "
                              "it was written"},
        RefusedCheckpointCase{
            "NotACheckpoint",
            [](ResumeAttempt& a) { a.checkpoint.state = "best 1 2\n"; },
            false,
            "checkpoint line 1 is damaged: \"tamru-search-checkpoint\" "
            "expected, found \"best\""},
        RefusedCheckpointCase{
            "Emptied", [](ResumeAttempt& a) { a.checkpoint.state.clear(); },
            false, "checkpoint line 1 is damaged: the text is empty"},
        RefusedCheckpointCase{
            "CrLfLineEnds",
            [](ResumeAttempt& a) {
              a.checkpoint.state = withCrLf(a.checkpoint.state);
            },
            false,
            "checkpoint line 1 is damaged: a carriage return: the line ends "
            "are not the ones it was written with"},
        RefusedCheckpointCase{"CutWithinAMember",
                              [](ResumeAttempt& a) {
                                // Twelve whole lines, then part of a thirteenth without its line
                                // break.
                                a.checkpoint.state =
                                    firstLines(a.checkpoint.state, 12) +
                                    "member 0.";
                              },
                              false,
                              "checkpoint line 13 is damaged: the last line "
                              "is not \"end\": cut short, or more after its "
                              "end"},
        RefusedCheckpointCase{"CutBeforeTheEnd",
                              [](ResumeAttempt& a) {
                                a.checkpoint.state =
                                    firstLines(a.checkpoint.state, 20);
                              },
                              false,
                              "checkpoint line 20 is damaged: the last line "
                              "is not \"end\": cut short, or more after its "
                              "end"},
        RefusedCheckpointCase{"JunkMember",
                              [](ResumeAttempt& a) {
                                a.checkpoint.state = replaceLine(
                                    a.checkpoint.state, 9, "member 0.5 1");
                                reseal(a.checkpoint);
                              },
                              false,
                              "checkpoint line 9 is damaged: a number "
                              "expected, the line has ended"},
        RefusedCheckpointCase{"BrokenRandomState",
                              [](ResumeAttempt& a) {
                                // A random state the source cannot restore, resealed so the
                                // restore is what fails.
                                a.checkpoint.state = replaceLine(
                                    a.checkpoint.state, 19, "random 1 2 x");
                                reseal(a.checkpoint);
                              },
                              false,
                              "checkpoint line 19 is damaged: not a random "
                              "generator state"},
        RefusedCheckpointCase{
            "JunkAfterTheEnd",
            [](ResumeAttempt& a) { a.checkpoint.state += "junk\n"; }, false,
            "checkpoint line 23 is damaged: the last line is not \"end\": "
            "cut short, or more after its end"},
        RefusedCheckpointCase{"JournalJunk",
                              [](ResumeAttempt& a) {
                                std::string& journal = a.checkpoint.journal;
                                // The offset where the journal's third line starts.
                                const std::size_t third =
                                    firstLines(journal, 2).size();
                                // Turns the third line's row key into rox; the length is kept and
                                // the checksums resealed, so only the key check fails.
                                journal[third + 2] = 'x';
                                reseal(a.checkpoint);
                              },
                              false,
                              "checkpoint journal line 3 is damaged: \"row\" "
                              "expected, found \"rox\""}),
    CaseName());

// Every cut of the state short of its last line break, and of the journal
// short of what the state counts, is damage, never a resume.
TEST(DamagedCheckpoint, EveryCutIsFound) {
  // One checkpoint, copied for every cut.
  const ResumeAttempt whole = firstSceUaCheckpoint();
  const auto cutAt = [&](std::size_t stateSize, std::size_t journalSize) {
    ResumeAttempt attempt = whole;
    attempt.checkpoint.state.resize(stateSize);
    attempt.checkpoint.journal.resize(journalSize);
    // Starts true, so a refusal that is not thrown as damage fails the check below.
    bool mismatch = true;
    const std::string message = refusal(attempt, mismatch);
    EXPECT_FALSE(mismatch) << message;
    EXPECT_NE(message.find("is damaged"), std::string::npos) << message;
  };
  const Checkpoint& c = whole.checkpoint;
  // Every state length from the empty text up to, but not including, the cut that drops only the
  // final line break.
  for (std::size_t size = 0; size + 1 < c.state.size(); ++size) {
    SCOPED_TRACE("state cut to " + std::to_string(size));
    cutAt(size, c.journal.size());
  }
  // Every shorter journal, each paired with the full state.
  for (std::size_t size = 0; size < c.journal.size(); ++size) {
    SCOPED_TRACE("journal cut to " + std::to_string(size));
    cutAt(c.state.size(), size);
  }
}

}  // namespace
}  // namespace search_test
}  // namespace fit
}  // namespace tamru
