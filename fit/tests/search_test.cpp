// The search methods of our own (SCE-UA, DDS) on small analytic problems:
// recovery of a known optimum, the budget, the stopping rules, results
// independent of the number of threads, checkpoint and resume, and
// interruption.

#include "fit/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/case_table.h"
#include "fit/tests/search_test_support.h"

namespace tamru {
namespace fit {
namespace search_test {
namespace {

using case_table::CaseName;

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
  Objective objective;
  Point optimum;
  std::uint64_t budget;
  double valueTolerance;  // above the optimum's value 0
  double pointTolerance;  // on every coordinate
};

class Recovery : public ::testing::TestWithParam<RecoveryCase> {};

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

const Point sphereCenter{1.5, -2, 0.25};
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
  for (Method method : {Method::sceua, Method::dds}) {
    FunctionProblem problem({-5, 0.7, -5}, {5, 0.7, 5},
                            shiftedSphere(centerOffWidth));
    const SearchResult result = search(problem, settingsFor(method, 2000));
    for (const TraceRow& row : result.trace) {
      ASSERT_EQ(bitsOf(row.point[1]), bitsOf(0.7)) << describe(method);
    }
  }
}

// The value of a fixed dimension that the objective ignores changes
// nothing else: 0.7 three times summed and divided by 3 is not 0.7, yet the
// search takes the same steps as with 0.5, whose sums are exact.
TEST(ZeroWidth, ValueOfTheFixedDimensionChangesNothingElse) {
  const Objective sphere = shiftedSphere({1, 0, -3});
  const Objective ignoringTheMiddle = [&](const Point& x) {
    return sphere({x[0], 0, x[2]});
  };
  for (Method method : {Method::sceua, Method::dds}) {
    std::vector<SearchResult> results;
    for (double fixed : {0.5, 0.7}) {
      FunctionProblem problem({-5, fixed, -5}, {5, fixed, 5},
                              ignoringTheMiddle);
      results.push_back(search(problem, settingsFor(method, 1000)));
    }
    ASSERT_EQ(results[0].trace.size(), results[1].trace.size());
    for (std::size_t i = 0; i < results[0].trace.size(); ++i) {
      const TraceRow& half = results[0].trace[i];
      const TraceRow& other = results[1].trace[i];
      ASSERT_EQ(bitsOf(half.value), bitsOf(other.value)) << describe(method);
      ASSERT_EQ(bitsOf(half.point[0]), bitsOf(other.point[0]));
      ASSERT_EQ(bitsOf(half.point[2]), bitsOf(other.point[2]));
    }
  }
}

// With the optimum in a corner, reflections and steps keep leaving the box:
// no point outside it is ever evaluated, and the corner is still found.
// DDS steps of 3 widths also reflect past the other bound.
TEST(Box, HoldsEveryEvaluatedPoint) {
  const Point corner{5, -5, 5};
  const std::vector<double> lower{-5, -5, -5};
  const std::vector<double> upper{5, 5, 5};
  const std::vector<std::pair<Method, double>> runs{
      {Method::sceua, 0.2}, {Method::dds, 0.2}, {Method::dds, 3}};
  for (const auto& [method, perturbation] : runs) {
    SCOPED_TRACE(std::string(describe(method)) + " " +
                 std::to_string(perturbation));
    FunctionProblem problem(lower, upper, shiftedSphere(corner));
    SearchSettings settings = settingsFor(method, 3000);
    settings.perturbation = perturbation;
    const SearchResult result = search(problem, settings);
    for (const TraceRow& row : result.trace) {
      for (std::size_t j = 0; j < row.point.size(); ++j) {
        ASSERT_GE(row.point[j], lower[j]);
        ASSERT_LE(row.point[j], upper[j]);
      }
    }
    for (std::size_t j = 0; j < corner.size(); ++j) {
      EXPECT_NEAR(result.best[j], corner[j], 1e-2);
    }
  }
}

// DDS perturbs each dimension with probability 1 - ln(i) / ln(m), at least
// one: early candidates differ from the current point in many of the 10
// dimensions, the last ones in about one. On a sphere no two values tie, so
// the current point is the best so far.
TEST(DdsNeighbourhood, NarrowsAsTheBudgetIsSpent) {
  const std::size_t n = 10;
  FunctionProblem problem(std::vector<double>(n, -5), std::vector<double>(n, 5),
                          shiftedSphere(Point(n, 1)));
  const SearchResult result = search(problem, settingsFor(Method::dds, 1000));
  const std::size_t start = 5;  // the random points DDS starts from
  Point current;
  for (std::size_t i = 0; current.empty(); ++i) {
    if (result.trace[i].value == result.trace[start - 1].best) {
      current = result.trace[i].point;
    }
  }
  std::vector<std::size_t> changed;
  for (std::size_t i = start; i < result.trace.size(); ++i) {
    const TraceRow& row = result.trace[i];
    std::size_t count = 0;
    for (std::size_t j = 0; j < n; ++j) count += row.point[j] != current[j];
    ASSERT_GE(count, 1u) << "evaluation " << row.evaluation;
    changed.push_back(count);
    if (row.value == row.best) current = row.point;
  }
  const auto meanOf = [&](std::size_t first, std::size_t size) {
    double sum = 0;
    for (std::size_t i = first; i < first + size; ++i) sum += changed[i];
    return sum / size;
  };
  EXPECT_GT(meanOf(0, 100), 3.0);
  EXPECT_LT(meanOf(changed.size() - 100, 100), 1.3);
}

// A NaN value ranks as the worst: the search goes on, the trace keeps it.
TEST(NotANumber, CountsAsTheWorstValue) {
  for (Method method : {Method::sceua, Method::dds}) {
    const Objective sphere = shiftedSphere({1, 1});
    FunctionProblem problem({-5, -5}, {5, 5}, [&](const Point& x) {
      return x[0] < 0 ? nan : sphere(x);
    });
    const SearchResult result = search(problem, settingsFor(method, 3000));
    EXPECT_NEAR(result.best[0], 1, 1e-2) << describe(method);
    EXPECT_NEAR(result.best[1], 1, 1e-2) << describe(method);
    std::size_t nans = 0;
    for (const TraceRow& row : result.trace) {
      if (std::isnan(row.value)) ++nans;
      ASSERT_FALSE(std::isnan(row.best)) << describe(method);
    }
    EXPECT_GT(nans, 0u) << describe(method);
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

TEST_P(Refusal, ThrowsBeforeAnyEvaluation) {
  const RefusalCase& c = GetParam();
  FunctionProblem problem(c.lower, c.upper, shiftedSphere({0, 0}));
  SearchSettings settings = settingsFor(c.method, 100);
  if (c.change) c.change(settings);
  try {
    search(problem, settings);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
  EXPECT_TRUE(problem.batchSizes.empty());
}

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
// points) included.
TEST_P(Budget, IsSpentExactly) {
  const BudgetCase& c = GetParam();
  FunctionProblem problem({-5, -5}, {5, 5}, rosenbrock());
  const SearchResult result = search(problem, settingsFor(c.method, c.budget));
  EXPECT_EQ(result.reason, StopReason::budget);
  EXPECT_EQ(result.evaluations, c.budget);
  EXPECT_EQ(result.trace.size(), c.budget);
  std::uint64_t evaluated = 0;
  for (std::size_t size : problem.batchSizes) evaluated += size;
  EXPECT_EQ(evaluated, c.budget);
  for (std::size_t i = 0; i < result.trace.size(); ++i) {
    EXPECT_EQ(result.trace[i].evaluation, i + 1);
  }
  if (c.budget == 0) {
    EXPECT_TRUE(result.best.empty());
    EXPECT_EQ(result.bestValue, inf);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Budget,
    ::testing::Values(BudgetCase{"SceUaNone", Method::sceua, 0},
                      BudgetCase{"SceUaOne", Method::sceua, 1},
                      BudgetCase{"SceUaWithinInitial", Method::sceua, 9},
                      BudgetCase{"SceUaInitial", Method::sceua, 10},
                      BudgetCase{"SceUaInitialAndOne", Method::sceua, 11},
                      BudgetCase{"SceUaWithinLoops", Method::sceua, 137},
                      BudgetCase{"DdsNone", Method::dds, 0},
                      BudgetCase{"DdsOne", Method::dds, 1},
                      BudgetCase{"DdsWithinStart", Method::dds, 4},
                      BudgetCase{"DdsStart", Method::dds, 5},
                      BudgetCase{"DdsStartAndOne", Method::dds, 6},
                      BudgetCase{"DdsLonger", Method::dds, 137}),
    CaseName());

// The initial population is one batch; then every batch holds one point of
// each complex at most (reflections, contractions, random points of one
// evolution step), the reflections of all complexes at once.
TEST(SceUaBatches, EvaluateTheComplexesTogether) {
  FunctionProblem problem({-5, -5, -5}, {5, 5, 5}, rosenbrock());
  search(problem, settingsFor(Method::sceua, 2000));
  ASSERT_GT(problem.batchSizes.size(), 1u);
  EXPECT_EQ(problem.batchSizes.front(), 3u * 7u);
  EXPECT_EQ(problem.batchSizes[1], 3u);
  for (std::size_t i = 1; i < problem.batchSizes.size(); ++i) {
    EXPECT_GE(problem.batchSizes[i], 1u);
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
    FunctionProblem problem({0, 0}, {1, 1}, [](const Point&) { return 1.0; });
    SearchSettings settings = settingsFor(Method::sceua, 100000);
    settings.loops = loops;
    settings.convergence = 0;
    const SearchResult result = search(problem, settings);
    EXPECT_EQ(result.reason, StopReason::improvement) << loops;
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
    return ++evaluated == 11 ? 1.0 : 2.0;
  });
  SearchSettings settings = settingsFor(Method::sceua, 100000);
  settings.loops = 2;
  settings.convergence = 0;
  const SearchResult result = search(problem, settings);
  EXPECT_EQ(result.reason, StopReason::improvement);
  EXPECT_EQ(result.evaluations, 98u);
  EXPECT_EQ(result.bestValue, 1.0);
}

// loops 0 turns the rule off: a flat objective runs to the budget.
TEST(ImprovementRule, OffWithZeroLoops) {
  FunctionProblem problem({0, 0}, {1, 1}, [](const Point&) { return 1.0; });
  SearchSettings settings = settingsFor(Method::sceua, 1000);
  settings.loops = 0;
  settings.convergence = 0;
  EXPECT_EQ(search(problem, settings).reason, StopReason::budget);
}

// A looser threshold stops earlier, both by convergence.
TEST(ConvergenceRule, FiresAtTheThreshold) {
  std::uint64_t previous = 0;
  for (double threshold : {1e-1, 1e-3}) {
    FunctionProblem problem({-5, -5}, {5, 5}, shiftedSphere({1, 2}));
    SearchSettings settings = settingsFor(Method::sceua, 100000);
    settings.convergence = threshold;
    settings.loops = 0;
    const SearchResult result = search(problem, settings);
    EXPECT_EQ(result.reason, StopReason::convergence) << threshold;
    EXPECT_GT(result.evaluations, previous) << threshold;
    previous = result.evaluations;
  }
}

// A box without width is converged from the start: the search ends after
// the initial population (SCE-UA: 2 complexes of 5 points; DDS: 5 points).
TEST(ConvergenceRule, BoxWithoutWidthEndsAfterTheStart) {
  const std::vector<std::pair<Method, std::uint64_t>> starts{
      {Method::sceua, 10}, {Method::dds, 5}};
  for (const auto& [method, start] : starts) {
    FunctionProblem problem({0.5, -1}, {0.5, -1}, shiftedSphere({0, 0}));
    SearchSettings settings = settingsFor(method, 1000);
    settings.convergence = 0;
    const SearchResult result = search(problem, settings);
    EXPECT_EQ(result.reason, StopReason::convergence) << describe(method);
    EXPECT_EQ(result.evaluations, start) << describe(method);
    EXPECT_EQ(result.best, (Point{0.5, -1})) << describe(method);
  }
}

// --- Seeds and threads ---

class Reproducible : public ::testing::TestWithParam<Method> {};

TEST_P(Reproducible, SameSeedSameResultWhateverTheThreads) {
  std::optional<SearchResult> first;
  for (std::size_t threads : {1u, 2u, 4u}) {
    FunctionProblem problem({-2, -2, -2}, {2, 2, 2}, rosenbrock(), threads);
    SearchResult result = search(problem, settingsFor(GetParam(), 1500, 7));
    if (first) {
      SCOPED_TRACE(threads);
      expectSameResult(*first, result);
    } else {
      first = std::move(result);
    }
  }
}

TEST_P(Reproducible, OtherSeedOtherTrace) {
  FunctionProblem problem({-2, -2, -2}, {2, 2, 2}, rosenbrock());
  const SearchResult one = search(problem, settingsFor(GetParam(), 300, 1));
  const SearchResult two = search(problem, settingsFor(GetParam(), 300, 2));
  EXPECT_NE(bitsOf(one.trace.front().point), bitsOf(two.trace.front().point));
  EXPECT_NE(bitsOf(one.best), bitsOf(two.best));
}

INSTANTIATE_TEST_SUITE_P(Methods, Reproducible,
                         ::testing::Values(Method::sceua, Method::dds),
                         [](const ::testing::TestParamInfo<Method>& info) {
                           return std::string(describe(info.param));
                         });

// --- Checkpoint, resume and interruption ---

struct Recorded {
  SearchResult result;
  std::vector<std::string> checkpoints;
  std::size_t batchesWhenStopped = 0;
};

// A sphere with a region of NaN values, so that checkpoints carry them.
FunctionProblem resumeProblem() {
  const Objective sphere = shiftedSphere({1, -2, 0.5});
  return FunctionProblem({-5, -5, -5}, {5, 5, 5}, [sphere](const Point& x) {
    return x[0] > 3.5 ? nan : sphere(x);
  });
}

SearchSettings resumeSettings(Method method) {
  SearchSettings settings = settingsFor(method, 1200, 3);
  settings.ddsLoop = 40;
  return settings;
}

// Runs, keeping every checkpoint; asks to stop once `stopAfter`
// checkpoints were offered.
Recorded runRecorded(Method method,
                     std::optional<std::size_t> stopAfter = std::nullopt,
                     const std::string* resumeState = nullptr) {
  FunctionProblem problem = resumeProblem();
  Recorded recorded;
  Observer observer;
  observer.checkpoint = [&](const std::string& state) {
    recorded.checkpoints.push_back(state);
  };
  observer.stopRequested = [&] {
    const bool stop = stopAfter && recorded.checkpoints.size() >= *stopAfter;
    if (stop) recorded.batchesWhenStopped = problem.batchSizes.size();
    return stop;
  };
  recorded.result =
      search(problem, resumeSettings(method), observer, resumeState);
  if (stopAfter) {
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
  const Recorded whole = runRecorded(c.method);
  ASSERT_GT(whole.checkpoints.size(), c.loops);

  const Recorded interrupted = runRecorded(c.method, c.loops);
  EXPECT_EQ(interrupted.result.reason, StopReason::interrupted);
  ASSERT_EQ(interrupted.checkpoints.size(), c.loops);
  for (std::size_t i = 0; i < c.loops; ++i) {
    EXPECT_EQ(interrupted.checkpoints[i], whole.checkpoints[i]);
  }

  const Recorded resumed =
      runRecorded(c.method, std::nullopt, &interrupted.checkpoints.back());
  expectSameResult(whole.result, resumed.result);
  // The resumed run offers the checkpoints that followed.
  ASSERT_EQ(resumed.checkpoints.size(), whole.checkpoints.size() - c.loops);
  for (std::size_t i = 0; i < resumed.checkpoints.size(); ++i) {
    EXPECT_EQ(resumed.checkpoints[i], whole.checkpoints[c.loops + i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Resume,
    ::testing::Values(ResumeCase{"SceUaAfterInitial", Method::sceua, 1},
                      ResumeCase{"SceUaAfterTwoLoops", Method::sceua, 3},
                      ResumeCase{"SceUaAfterFiveLoops", Method::sceua, 6},
                      ResumeCase{"DdsAfterStart", Method::dds, 1},
                      ResumeCase{"DdsAfterThreeLoops", Method::dds, 4},
                      ResumeCase{"DdsAfterTwentyLoops", Method::dds, 21}),
    CaseName());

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
    observer.stopRequested = [&] { return reported >= 50; };
    const SearchResult result =
        search(problem, settingsFor(method, 1000), observer);
    SCOPED_TRACE(describe(method));
    EXPECT_EQ(result.reason, StopReason::interrupted);
    EXPECT_EQ(progressCalls, problem.batchSizes.size());
    EXPECT_EQ(result.evaluations, reported);
    EXPECT_GE(result.evaluations, 50u);
    EXPECT_LT(result.evaluations, 50u + problem.batchSizes.back());
    ASSERT_EQ(result.trace.size(), result.evaluations);
    double lowest = inf;
    for (const TraceRow& row : result.trace)
      lowest = std::min(lowest, row.value);
    EXPECT_EQ(result.bestValue, lowest);
    EXPECT_EQ(result.bestValue, reportedBest);
    EXPECT_EQ(result.bestValue, result.trace.back().best);
  }
}

TEST(Interruption, AtOnceEvaluatesNothing) {
  for (Method method : {Method::sceua, Method::dds}) {
    FunctionProblem problem({-2, -2}, {2, 2}, rosenbrock());
    Observer observer;
    observer.stopRequested = [] { return true; };
    const SearchResult result =
        search(problem, settingsFor(method, 1000), observer);
    EXPECT_EQ(result.reason, StopReason::interrupted) << describe(method);
    EXPECT_EQ(result.evaluations, 0u) << describe(method);
    EXPECT_TRUE(result.best.empty()) << describe(method);
    EXPECT_EQ(result.bestValue, inf) << describe(method);
    EXPECT_TRUE(problem.batchSizes.empty()) << describe(method);
  }
}

// --- Checkpoints that do not fit ---

struct ResumeAttempt {
  Method method = Method::sceua;
  std::vector<double> lower{-5, -5};
  std::vector<double> upper{5, 5};
  SearchSettings settings;
  std::string state;
};

std::string replaceLine(std::string text, std::size_t number,
                        const std::string& line) {
  std::size_t start = 0;
  for (std::size_t i = 1; i < number; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  return text.replace(start, end - start, line);
}

std::string withoutLastLine(const std::string& text) {
  const std::size_t end = text.rfind('\n', text.size() - 2);
  return text.substr(0, end + 1);
}

struct MismatchCase {
  const char* name;
  std::function<void(ResumeAttempt&)> change;
  const char* message;
};

class Mismatch : public ::testing::TestWithParam<MismatchCase> {};

// An SCE-UA checkpoint after its first loop (2 complexes of 5 points in
// [-5, 5]^2): lines 1-5 the common header, 6-7 the shape and loop bests,
// 8-17 the population, 18 the random state, 19 the trace count.
TEST_P(Mismatch, IsRefusedWithItsReason) {
  ResumeAttempt attempt;
  {
    FunctionProblem problem(attempt.lower, attempt.upper, rosenbrock());
    Observer observer;
    observer.checkpoint = [&](const std::string& state) {
      if (attempt.state.empty()) attempt.state = state;
    };
    search(problem, settingsFor(Method::sceua, 40), observer);
  }
  attempt.settings = settingsFor(Method::sceua, 1000);
  GetParam().change(attempt);
  attempt.settings.method = attempt.method;
  FunctionProblem problem(attempt.lower, attempt.upper, rosenbrock());
  try {
    search(problem, attempt.settings, {}, &attempt.state);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
  EXPECT_TRUE(problem.batchSizes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Mismatch,
    ::testing::Values(
        MismatchCase{"OtherMethod",
                     [](ResumeAttempt& a) { a.method = Method::dds; },
                     "checkpoint line 2: a checkpoint of method sceua, the "
                     "search is dds"},
        MismatchCase{"OtherDimension",
                     [](ResumeAttempt& a) {
                       a.lower.push_back(0);
                       a.upper.push_back(1);
                     },
                     "checkpoint line 3: a problem of 2 dimensions, this one "
                     "has 3"},
        MismatchCase{"OtherBounds", [](ResumeAttempt& a) { a.upper[1] = 4.5; },
                     "checkpoint line 5: upper bound 2 is 5, the problem's "
                     "is 4.5"},
        MismatchCase{"OtherComplexes",
                     [](ResumeAttempt& a) { a.settings.complexes = 3; },
                     "checkpoint line 6: 2 complexes of 5 points, the search "
                     "has 3 of 5"},
        MismatchCase{"OtherVersion",
                     [](ResumeAttempt& a) {
                       a.state =
                           replaceLine(a.state, 1, "tamru-search-checkpoint 2");
                     },
                     "checkpoint line 1: format version 2, this program "
                     "reads version 1"},
        MismatchCase{"NotACheckpoint",
                     [](ResumeAttempt& a) { a.state = "best 1 2\n"; },
                     "checkpoint line 1: \"tamru-search-checkpoint\" "
                     "expected, found \"best\""},
        MismatchCase{"MemberCutShort",
                     [](ResumeAttempt& a) {
                       a.state = replaceLine(a.state, 9, "member 0.5 1");
                     },
                     "checkpoint line 9: a number expected, the line has "
                     "ended"},
        MismatchCase{"BrokenRandomState",
                     [](ResumeAttempt& a) {
                       a.state = replaceLine(a.state, 18, "random 1 2 x");
                     },
                     "checkpoint line 18: not a random generator state"},
        MismatchCase{
            "TraceCutShort",
            [](ResumeAttempt& a) { a.state = withoutLastLine(a.state); },
            "checkpoint line 29: \"row\" expected, the text has "
            "ended"}),
    CaseName());

}  // namespace
}  // namespace search_test
}  // namespace fit
}  // namespace tamru
