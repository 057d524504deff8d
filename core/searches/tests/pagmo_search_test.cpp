#include "core/searches/pagmo_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/searches/tests/search_test_support.h"

namespace tamru {
namespace fit {
namespace {

using search_test::bitsOf;
using search_test::expectSameResult;
using search_test::FunctionProblem;

const Point center{1.5, -2.25, 4.75};

// A sphere off the centre of its box whose simulation is unusable in two
// strips along the lower bounds: +inf in one, NaN in the other.
double sphereWithUnusableStrips(const Point& x) {
  if (x[0] < -4) return std::numeric_limits<double>::infinity();
  if (x[1] < -4) return std::numeric_limits<double>::quiet_NaN();
  return search_test::shiftedSphere(center)(x);
}

FunctionProblem sphereProblem(std::size_t threads = 1) {
  return FunctionProblem({-5, -5, -5}, {5, 5, 5}, sphereWithUnusableStrips,
                         threads);
}

// Counts batches, keeps every checkpoint, and asks to stop once `stopAfter`
// batches have been evaluated.
struct Watch {
  std::size_t batches = 0;
  std::size_t stopAfter = std::numeric_limits<std::size_t>::max();
  search_test::CheckpointLog log;
  const std::vector<Checkpoint>& checkpoints = log.held;

  Observer observer() {
    return Observer{[this](std::uint64_t, double) { ++batches; },
                    [this](const CheckpointUpdate& update) { log(update); },
                    [this] { return batches >= stopAfter; }};
  }
};

struct MethodCase {
  Method method;
  std::size_t usualPopulation;  // for 3 free dimensions
  std::uint64_t budgetToOptimum;
};

void PrintTo(const MethodCase& c, std::ostream* out) {
  *out << methodKey(c.method);
}

class PagmoSearch : public ::testing::TestWithParam<MethodCase> {
 protected:
  // A budget of `batches` whole populations, the initial one included.
  SearchSettings settings(std::uint64_t batches) const {
    SearchSettings s;
    s.method = GetParam().method;
    s.seed = 11;
    s.budget = batches * GetParam().usualPopulation;
    return s;
  }

  // A resumed run's watch starts from the checkpoint it resumes.
  SearchResult run(Problem& problem, const SearchSettings& s, Watch& watch,
                   const Checkpoint* resume = nullptr) {
    if (resume) watch.log = search_test::CheckpointLog(*resume);
    const Observer observer = watch.observer();
    return searchWithPagmo(problem, s, observer, resume);
  }
};

TEST_P(PagmoSearch, FindsTheCentreOfTheSphere) {
  FunctionProblem problem = sphereProblem();
  SearchSettings s = settings(0);
  s.budget = GetParam().budgetToOptimum;
  const SearchResult result = searchWithPagmo(problem, s, Observer{}, nullptr);
  EXPECT_LT(result.bestValue, 1e-6);
  ASSERT_EQ(result.best.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(result.best[k], center[k], 1e-3);
  }
}

TEST_P(PagmoSearch, EvaluatesTheInitialPopulationAndEachGenerationAsOneBatch) {
  FunctionProblem problem = sphereProblem();
  Watch watch;
  const SearchResult result = run(problem, settings(6), watch);
  EXPECT_EQ(problem.batchSizes,
            std::vector<std::size_t>(6, GetParam().usualPopulation));
  EXPECT_EQ(watch.batches, 6u);
  EXPECT_EQ(watch.checkpoints.size(), 6u);
  ASSERT_EQ(result.trace.size(), result.evaluations);
  for (std::size_t i = 0; i < result.trace.size(); ++i) {
    EXPECT_EQ(result.trace[i].evaluation, i + 1);
  }
}

TEST_P(PagmoSearch, NeverStartsAGenerationBeyondTheBudget) {
  const std::size_t size = GetParam().usualPopulation;
  struct Case {
    std::uint64_t budget;
    std::uint64_t evaluations;
  };
  for (const Case& c :
       {Case{0, 0}, Case{size - 1, 0}, Case{size, size},
        Case{3 * size - 1, 2 * size}, Case{3 * size, 3 * size}}) {
    FunctionProblem problem = sphereProblem();
    SearchSettings s = settings(0);
    s.budget = c.budget;
    Watch watch;
    const SearchResult result = run(problem, s, watch);
    EXPECT_EQ(result.evaluations, c.evaluations) << "budget " << c.budget;
    EXPECT_EQ(result.reason, StopReason::budget) << "budget " << c.budget;
    EXPECT_EQ(result.best.empty(), c.evaluations == 0);
  }
}

TEST_P(PagmoSearch, TheSameSeedGivesTheSameTraceWhateverTheThreads) {
  FunctionProblem oneThread = sphereProblem(1);
  FunctionProblem threeThreads = sphereProblem(3);
  Watch first, second;
  const SearchResult expected = run(oneThread, settings(12), first);
  expectSameResult(expected, run(threeThreads, settings(12), second));

  FunctionProblem other = sphereProblem(1);
  SearchSettings otherSeed = settings(12);
  otherSeed.seed = 12;
  Watch third;
  EXPECT_NE(bitsOf(run(other, otherSeed, third).trace[0].point),
            bitsOf(expected.trace[0].point));
}

TEST_P(PagmoSearch, KeepsEveryPointWithinTheBounds) {
  // The optimum lies beyond the upper bound of the third dimension.
  FunctionProblem problem({-5, -5, -5}, {5, 5, 4},
                          search_test::shiftedSphere(center));
  Watch watch;
  const SearchResult result = run(problem, settings(30), watch);
  for (const TraceRow& row : result.trace) {
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_GE(row.point[k], problem.lower()[k]) << "row " << row.evaluation;
      ASSERT_LE(row.point[k], problem.upper()[k]) << "row " << row.evaluation;
    }
  }
}

// Interrupted after the initial population and after a few generations,
// then resumed from the last checkpoint offered.
TEST_P(PagmoSearch, InterruptedReturnsTheBestSoFarAndResumesExactly) {
  FunctionProblem problem = sphereProblem();
  Watch whole;
  const SearchResult uninterrupted = run(problem, settings(10), whole);

  for (const std::size_t k : {1u, 4u}) {
    SCOPED_TRACE("interrupted after batch " + std::to_string(k));
    const std::uint64_t evaluated = k * GetParam().usualPopulation;
    Watch interruptedWatch;
    interruptedWatch.stopAfter = k;
    const SearchResult interrupted =
        run(problem, settings(10), interruptedWatch);
    EXPECT_EQ(interrupted.reason, StopReason::interrupted);
    ASSERT_EQ(interrupted.evaluations, evaluated);
    ASSERT_EQ(interrupted.trace.size(), evaluated);
    const TraceRow& bestRow = *std::min_element(
        interrupted.trace.begin(), interrupted.trace.end(),
        [](const TraceRow& a, const TraceRow& b) {
          return std::isnan(b.value) ? !std::isnan(a.value) : a.value < b.value;
        });
    EXPECT_EQ(bitsOf(interrupted.best), bitsOf(bestRow.point));
    EXPECT_EQ(interrupted.bestValue, bestRow.value);
    EXPECT_EQ(interrupted.bestValue, uninterrupted.trace[evaluated - 1].best);

    ASSERT_EQ(interruptedWatch.checkpoints.size(), k);
    EXPECT_TRUE(interruptedWatch.checkpoints.back() ==
                whole.checkpoints[k - 1]);
    Watch resumedWatch;
    const SearchResult resumed = run(problem, settings(10), resumedWatch,
                                     &interruptedWatch.checkpoints.back());
    expectSameResult(uninterrupted, resumed);
    // Replaying offers no checkpoint again; the next one is the same text.
    ASSERT_FALSE(resumedWatch.checkpoints.empty());
    EXPECT_TRUE(resumedWatch.checkpoints.front() == whole.checkpoints[k]);
  }
}

TEST_P(PagmoSearch, CarriesUnusableValuesThroughACheckpoint) {
  FunctionProblem problem = sphereProblem();
  Watch watch;
  watch.stopAfter = 3;
  const SearchResult interrupted = run(problem, settings(6), watch);
  const auto has = [&](bool (*kind)(double)) {
    return std::any_of(interrupted.trace.begin(), interrupted.trace.end(),
                       [&](const TraceRow& row) { return kind(row.value); });
  };
  ASSERT_TRUE(has([](double v) { return std::isinf(v); }));
  ASSERT_TRUE(has([](double v) { return std::isnan(v); }));
  Watch whole, resumedWatch;
  expectSameResult(
      run(problem, settings(4), whole),
      run(problem, settings(4), resumedWatch, &watch.checkpoints.back()));
}

TEST_P(PagmoSearch, InterruptedBeforeTheFirstBatchHasNoBest) {
  FunctionProblem problem = sphereProblem();
  Watch watch;
  watch.stopAfter = 0;
  const SearchResult result = run(problem, settings(4), watch);
  EXPECT_EQ(result.reason, StopReason::interrupted);
  EXPECT_EQ(result.evaluations, 0u);
  EXPECT_TRUE(result.best.empty());
  EXPECT_TRUE(problem.batchSizes.empty());
}

TEST_P(PagmoSearch, RefusesACheckpointOfAnotherMethodOrPopulation) {
  FunctionProblem problem = sphereProblem();
  Watch watch;
  run(problem, settings(2), watch);
  const Checkpoint& checkpoint = watch.checkpoints.back();

  SearchSettings otherMethod = settings(4);
  otherMethod.method =
      GetParam().method == Method::cmaes ? Method::sade : Method::cmaes;
  SearchSettings otherPopulation = settings(4);
  otherPopulation.populationSize = GetParam().usualPopulation + 1;
  for (const SearchSettings& s : {otherMethod, otherPopulation}) {
    Watch resumed;
    EXPECT_THROW(run(problem, s, resumed, &checkpoint), std::runtime_error);
    EXPECT_TRUE(resumed.checkpoints.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, PagmoSearch,
                         ::testing::Values(MethodCase{Method::cmaes, 7, 1000},
                                           MethodCase{Method::sade, 30, 3000},
                                           MethodCase{Method::pso, 30, 6000}),
                         [](const ::testing::TestParamInfo<MethodCase>& info) {
                           return std::string(methodKey(info.param.method));
                         });

struct SizeCase {
  Method method;
  std::size_t dimension;
  std::size_t populationSize;  // as given
  std::size_t expected;        // the batch of the initial population
};

class PagmoPopulation : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PagmoPopulation, SizeOfTheInitialBatch) {
  const SizeCase& c = GetParam();
  FunctionProblem problem(std::vector<double>(c.dimension, -1),
                          std::vector<double>(c.dimension, 1),
                          search_test::shiftedSphere(Point(c.dimension, 0)));
  SearchSettings s;
  s.method = c.method;
  s.populationSize = c.populationSize;
  s.budget = c.expected;
  searchWithPagmo(problem, s, Observer{}, nullptr);
  EXPECT_EQ(problem.batchSizes, std::vector<std::size_t>{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    UsualAndGiven, PagmoPopulation,
    ::testing::Values(
        // 4 + floor(3 ln n), at least 5
        SizeCase{Method::cmaes, 1, 0, 5}, SizeCase{Method::cmaes, 3, 0, 7},
        SizeCase{Method::cmaes, 14, 0, 11},
        // 10 n
        SizeCase{Method::sade, 1, 0, 10}, SizeCase{Method::sade, 14, 0, 140},
        SizeCase{Method::pso, 1, 0, 10}, SizeCase{Method::pso, 2, 0, 20},
        // the smallest sizes allowed
        SizeCase{Method::cmaes, 3, 5, 5}, SizeCase{Method::sade, 3, 7, 7},
        SizeCase{Method::pso, 3, 5, 5}));

TEST(PagmoSearchSettings, RefusesAPopulationBelowTheMethodsMinimum) {
  struct Case {
    Method method;
    std::size_t populationSize;
  };
  for (const Case& c :
       {Case{Method::cmaes, 4}, Case{Method::sade, 6}, Case{Method::pso, 4}}) {
    FunctionProblem problem = sphereProblem();
    SearchSettings s;
    s.method = c.method;
    s.populationSize = c.populationSize;
    EXPECT_THROW(searchWithPagmo(problem, s, Observer{}, nullptr),
                 std::invalid_argument)
        << methodKey(c.method);
    EXPECT_TRUE(problem.batchSizes.empty());
  }
}

TEST(PagmoSearchSettings, RefusesAMethodOutsidePagmo) {
  FunctionProblem problem = sphereProblem();
  SearchSettings s;
  s.method = Method::sceua;
  EXPECT_THROW(searchWithPagmo(problem, s, Observer{}, nullptr),
               std::invalid_argument);
}

// CMA-ES settings whose first run converges well within the budget on the
// sphere: a population of 7, then restarts of 14, 28, ...
SearchSettings restartingCmaes(std::uint64_t budget) {
  SearchSettings s;
  s.method = Method::cmaes;
  s.seed = 5;
  s.budget = budget;
  return s;
}

// The batches of one run have one size; each restart doubles it.
std::vector<std::size_t> runSizes(const std::vector<std::size_t>& batches) {
  std::vector<std::size_t> sizes;
  for (std::size_t size : batches) {
    if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
  }
  return sizes;
}

TEST(PagmoCmaes, RestartsWithADoubledPopulationWhenItConverges) {
  FunctionProblem problem = sphereProblem();
  const SearchResult result =
      searchWithPagmo(problem, restartingCmaes(5000), Observer{}, nullptr);
  const std::vector<std::size_t> sizes = runSizes(problem.batchSizes);
  ASSERT_GE(sizes.size(), 3u);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    EXPECT_EQ(sizes[k], std::size_t{7} << k);
  }
  EXPECT_LE(result.evaluations, 5000u);
  EXPECT_GT(result.evaluations + 2 * sizes.back(), 5000u) << "budget left";
  EXPECT_NE(result.detail.find(std::to_string(sizes.size() - 1) +
                               " restarts with a doubled population, the "
                               "last of " +
                               std::to_string(sizes.back()) + " points"),
            std::string::npos)
      << result.detail;
}

// The first run is the search without restarts: with a budget that ends
// when it converges, the search stops there, as converged, and its trace
// is the start of the trace of a longer budget.
TEST(PagmoCmaes, FirstRunIsTheSearchWithoutRestarts) {
  FunctionProblem long_ = sphereProblem();
  const SearchResult restarted =
      searchWithPagmo(long_, restartingCmaes(5000), Observer{}, nullptr);
  std::uint64_t firstRun = 0;
  for (std::size_t size : long_.batchSizes) {
    if (size != 7) break;
    firstRun += size;
  }
  FunctionProblem short_ = sphereProblem();
  const SearchResult first = searchWithPagmo(
      short_, restartingCmaes(firstRun + 13), Observer{}, nullptr);
  EXPECT_EQ(first.reason, StopReason::convergence);
  EXPECT_EQ(first.detail,
            "a restart of 14 points would pass the budget (13 evaluations "
            "left)");
  ASSERT_EQ(first.evaluations, firstRun);
  SearchResult prefix = restarted;
  prefix.trace.resize(firstRun);
  for (std::size_t i = 0; i < firstRun; ++i) {
    ASSERT_EQ(bitsOf(prefix.trace[i].point), bitsOf(first.trace[i].point));
    ASSERT_EQ(bitsOf(prefix.trace[i].value), bitsOf(first.trace[i].value));
  }
}

// Interrupted after a restart, resumed from the checkpoint of a restarted
// run, on another number of threads: the uninterrupted result.
TEST(PagmoCmaes, ResumesAfterARestartExactly) {
  FunctionProblem oneThread = sphereProblem(1);
  search_test::CheckpointLog log;
  Observer observer;
  observer.checkpoint = [&](const CheckpointUpdate& update) { log(update); };
  const SearchResult whole =
      searchWithPagmo(oneThread, restartingCmaes(3000), observer, nullptr);
  // The last checkpoint of a run of 28 points.
  std::size_t taken = 0;
  for (std::size_t i = 0; i < log.held.size(); ++i) {
    if (log.held[i].state.find("\npopulation 28\n") != std::string::npos) {
      taken = i;
    }
  }
  ASSERT_GT(taken, 0u) << "no second restart";
  ASSERT_LT(taken + 1, log.held.size());

  FunctionProblem twoThreads = sphereProblem(2);
  search_test::CheckpointLog resumedLog(log.held[taken]);
  Observer resumedObserver;
  resumedObserver.checkpoint = [&](const CheckpointUpdate& update) {
    resumedLog(update);
  };
  const SearchResult resumed = searchWithPagmo(
      twoThreads, restartingCmaes(3000), resumedObserver, &log.held[taken]);
  search_test::expectSameResult(whole, resumed);
  ASSERT_EQ(resumedLog.held.size(), log.held.size() - taken - 1);
  EXPECT_TRUE(resumedLog.held.back() == log.held.back());
  // The rows of the checkpoint's journal were replayed, not evaluated.
  const std::string& journal = log.held[taken].journal;
  const auto replayed = static_cast<std::uint64_t>(
      std::count(journal.begin(), journal.end(), '\n'));
  std::uint64_t evaluated = 0;
  for (std::size_t size : twoThreads.batchSizes) evaluated += size;
  EXPECT_EQ(evaluated, whole.evaluations - replayed);
}

}  // namespace
}  // namespace fit
}  // namespace tamru
