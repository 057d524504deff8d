#include "core/scores/scores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// --- Helpers ---

std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Within tolerance * max(1, |expected|) of expected; tolerance 0 asks for
// the same double to the last bit.
::testing::AssertionResult closeTo(const char* actualText, const char*,
                                   const char*, double actual, double expected,
                                   double tolerance) {
  const bool same = bitsOf(actual) == bitsOf(expected);
  const bool near =
      tolerance > 0 && std::fabs(actual - expected) <=
                           tolerance * std::fmax(1.0, std::fabs(expected));
  if (same || near) return ::testing::AssertionSuccess();
  char message[200];
  std::snprintf(message, sizeof message,
                " is %.17g (%a) but expected %.17g (%a)%s", actual, actual,
                expected, expected, tolerance > 0 ? " within tolerance" : "");
  return ::testing::AssertionFailure() << actualText << message;
}

#define EXPECT_CLOSE(actual, expected, tolerance) \
  EXPECT_PRED_FORMAT3(closeTo, actual, expected, tolerance)

// Every score of a report by its key ("nse", "kge_prime", "r_log", ...).
std::vector<std::pair<std::string, Score>> namedScores(const ScoreReport& r) {
  std::vector<std::pair<std::string, Score>> list;
  for (const ReportRow& row : reportRows(r)) {
    list.emplace_back(row.row->key, *row.score);
  }
  return list;
}

// The score of the report that objective corresponds to.
Score reportedScore(const ScoreReport& r, Objective objective) {
  const ObjectiveRow& row = objectiveRow(objective);
  return r.score(row.statistic, row.flows);
}

// Scores over the whole of observed and simulated.
ScoreReport scoresOf(const std::vector<double>& observed,
                     const std::vector<double>& simulated) {
  const Scorer scorer(observed.data(), observed.size(),
                      {0, observed.size() - 1});
  return scorer.scores(simulated.data());
}

// The two reports hold the same scores to the last bit and the same reasons.
void expectSameScores(const ScoreReport& actual, const ScoreReport& expected) {
  const auto a = namedScores(actual);
  const auto e = namedScores(expected);
  ASSERT_EQ(a.size(), e.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].first);
    EXPECT_EQ(a[i].second.defined, e[i].second.defined);
    EXPECT_STREQ(a[i].second.reason, e[i].second.reason);
    if (a[i].second.defined && e[i].second.defined) {
      EXPECT_CLOSE(a[i].second.value, e[i].second.value, 0);
    }
  }
}

// --- Hand-worked scores ---
//
// Every row is worked out by hand from the formulas of scores.h; the
// comment gives the sums. Rows with tolerance 0 have exact arithmetic up to
// the last operation, whose correctly rounded result is written out, so
// they are compared to the last bit.

struct HandCase : NamedCase {
  std::vector<double> observed;
  std::vector<double> simulated;
  double nse, kge, kgePrime, r, alpha, beta, gamma, pbias, rmse;
  double tolerance;
};

class HandWorked : public ::testing::TestWithParam<HandCase> {};

const double smoothedKge = 1 - std::sqrt(2.0) * (1 - 2 / std::sqrt(5.0));

TEST_P(HandWorked, GivesEveryScore) {
  const HandCase& c = GetParam();
  const ScoreReport report = scoresOf(c.observed, c.simulated);
  EXPECT_TRUE(report.simulationFinite);
  EXPECT_EQ(report.periodSteps, c.observed.size());
  EXPECT_EQ(report.presentObservations, c.observed.size());
  const std::pair<const char*, double> expected[] = {
      {"nse", c.nse},     {"kge", c.kge},     {"kge_prime", c.kgePrime},
      {"r", c.r},         {"alpha", c.alpha}, {"beta", c.beta},
      {"gamma", c.gamma}, {"pbias", c.pbias}, {"rmse", c.rmse}};
  const auto scores = namedScores(report);
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    for (const auto& [scoreName, score] : scores) {
      if (scoreName != name) continue;
      ASSERT_TRUE(score.defined) << score.reason;
      EXPECT_STREQ(score.reason, "");
      EXPECT_CLOSE(score.value, value, c.tolerance);
    }
  }
}

// Columns: observed, simulated; then NSE, KGE, KGE', r, alpha, beta, gamma,
// PBIAS, RMSE; then the tolerance.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, HandWorked,
    ::testing::Values(
        // Both series equal: SSe 0, r = 5 / sqrt(5 * 5).
        HandCase{{"Perfect"}, {1, 2, 3, 4}, {1, 2, 3, 4},
                 1, 1, 1, 1, 1, 1, 1, 0, 0,
                 0},
        // mo 2.5, ms 5, SSo 5, SSs 20, Sos 10, SSe 30, Se 10, So 10:
        // r = 10 / sqrt(100) = 1, alpha = sqrt(5) / sqrt(1.25) = 2,
        // beta = 2, gamma = (sqrt(5) / 5) / (sqrt(1.25) / 2.5) = 1.
        // The model overestimates: PBIAS is positive.
        HandCase{{"Doubled"}, {1, 2, 3, 4}, {2, 4, 6, 8},
                 -5, 1 - std::sqrt(2.0), 0, 1, 2, 2, 1, 100, std::sqrt(7.5),
                 0},
        // mo 5, ms 2.5, SSo 20, SSs 5, Sos 10, SSe 30, Se -10, So 20.
        // The model underestimates: PBIAS is negative.
        HandCase{{"Halved"}, {2, 4, 6, 8}, {1, 2, 3, 4},
                 -0.5, 1 - std::sqrt(0.5), 0.5, 1, 0.5, 0.5, 1, -50, std::sqrt(7.5),
                 0},
        // Anticorrelated: ms 2.5, SSs 5, Sos -5, SSe 20, Se 0.
        HandCase{{"Reversed"}, {1, 2, 3, 4}, {4, 3, 2, 1},
                 -3, -1, -1, -1, 1, 1, 1, 0, std::sqrt(5.0),
                 0},
        // Offset by one: ms 3.5, SSs 5, Sos 5, SSe 4, Se 4:
        // beta = 7/5, gamma = 5/7, KGE' = 1 - sqrt(4/49 + 4/25).
        HandCase{{"Shifted"}, {1, 2, 3, 4}, {2, 3, 4, 5},
                 0.2, 0.6, 1 - std::sqrt(296.0) / 35, 1, 1, 1.4, 5.0 / 7, 40, 1,
                 1e-15},
        // Peaks smoothed: mo 4, ms 4, SSo 20, SSs 16, Sos 16, SSe 4, Se 0:
        // r = alpha = gamma = 2 / sqrt(5), beta = 1,
        // KGE = KGE' = 1 - sqrt(2) * (1 - 2 / sqrt(5)).
        HandCase{{"SmoothedPeaks"}, {1, 3, 5, 7}, {2, 2, 6, 6},
                 0.8, smoothedKge, smoothedKge, 2 / std::sqrt(5.0), 2 / std::sqrt(5.0), 1,
                 2 / std::sqrt(5.0), 0, 1,
                 1e-15}),
    CaseName());
// clang-format on

// --- Transformed flows, zeros included ---

// NSE and KGE of the transformed series, worked out in long double
// straight from the definitions.
struct Reference {
  double nse, kge, r;
};

Reference reference(const std::vector<long double>& o,
                    const std::vector<long double>& s) {
  const long double m = o.size();
  long double mo = 0, ms = 0;
  for (std::size_t k = 0; k < o.size(); ++k) {
    mo += o[k] / m;
    ms += s[k] / m;
  }
  long double sso = 0, sss = 0, sos = 0, sse = 0;
  for (std::size_t k = 0; k < o.size(); ++k) {
    sso += (o[k] - mo) * (o[k] - mo);
    sss += (s[k] - ms) * (s[k] - ms);
    sos += (o[k] - mo) * (s[k] - ms);
    sse += (s[k] - o[k]) * (s[k] - o[k]);
  }
  const long double r = sos / std::sqrt(sso * sss);
  const long double alpha = std::sqrt(sss / sso);
  const long double beta = ms / mo;
  const long double distance = std::sqrt(
      (r - 1) * (r - 1) + (alpha - 1) * (alpha - 1) + (beta - 1) * (beta - 1));
  return {static_cast<double>(1 - sse / sso), static_cast<double>(1 - distance),
          static_cast<double>(r)};
}

struct TransformCase : NamedCase {
  long double (*transform)(long double q, long double epsilon);
  Flows flows;
};

class ZeroFlows : public ::testing::TestWithParam<TransformCase> {};

// Two zero observations and a zero simulation, mo 2, eps 2/100: the log and
// inverse flows stay finite thanks to eps. The log flows have no KGE.
TEST_P(ZeroFlows, StayFinite) {
  const TransformCase& c = GetParam();
  const std::vector<double> observed = {0, 0, 2, 6};
  const std::vector<double> simulated = {0, 1, 2, 5};
  const ScoreReport report = scoresOf(observed, simulated);
  EXPECT_CLOSE(report.epsilon, 2.0 / 100, 0);
  std::vector<long double> o, s;
  for (std::size_t k = 0; k < observed.size(); ++k) {
    o.push_back(c.transform(observed[k], 2.0L / 100));
    s.push_back(c.transform(simulated[k], 2.0L / 100));
  }
  const Reference expected = reference(o, s);
  const std::pair<Statistic, double> checked[] = {
      {Statistic::nse, expected.nse},
      {Statistic::r, expected.r},
      {Statistic::kge, expected.kge}};
  for (const auto& [statistic, value] : checked) {
    if (!scoreIndex(statistic, c.flows)) continue;
    const Score& score = report.score(statistic, c.flows);
    ASSERT_TRUE(score.defined) << score.reason;
    EXPECT_CLOSE(score.value, value, 1e-14);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZeroFlows,
    ::testing::Values(TransformCase{{"SquareRoot"},
                                    [](long double q, long double) {
                                      return std::sqrt(q);
                                    },
                                    Flows::squareRoot},
                      TransformCase{{"Log"},
                                    [](long double q, long double epsilon) {
                                      return std::log(q + epsilon);
                                    },
                                    Flows::log},
                      TransformCase{{"Inverse"},
                                    [](long double q, long double epsilon) {
                                      return 1 / (q + epsilon);
                                    },
                                    Flows::inverse}),
    CaseName());

TEST(LogNse, ObjectiveOfZeroFlowsIsFiniteAndMatchesTheReport) {
  const std::vector<double> observed = {0, 0, 2, 6};
  const std::vector<double> simulated = {0, 1, 2, 5};
  const Scorer scorer(observed.data(), observed.size(), {0, 3});
  const double value =
      scorer.objectiveValue(Objective::nseLog, simulated.data());
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_CLOSE(
      scoreFromObjective(Objective::nseLog, value),
      scorer.scores(simulated.data()).score(Statistic::nse, Flows::log).value,
      0);
}

// --- Missing observations ---
//
// The series of the Doubled row with missing observations put in: each is
// left out together with its simulated value, so every score is the same,
// to the last bit, as that of the series without them.

struct MissingCase : NamedCase {
  std::vector<double> observed;
  std::vector<double> simulated;
  std::size_t present;
};

class MissingObservations : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingObservations, AreLeftOutWithTheirSimulatedValue) {
  const MissingCase& c = GetParam();
  const ScoreReport report = scoresOf(c.observed, c.simulated);
  EXPECT_TRUE(report.simulationFinite);
  EXPECT_EQ(report.periodSteps, c.observed.size());
  EXPECT_EQ(report.presentObservations, c.present);
  expectSameScores(report, scoresOf({1, 2, 3, 4}, {2, 4, 6, 8}));
  EXPECT_CLOSE(report.score(Statistic::nse).value, -5, 0);
  EXPECT_CLOSE(report.score(Statistic::beta).value, 2, 0);
}

// The simulated values at the missing steps are far off, and negative ones
// would make the square-root, log and inverse scores undefined if they
// were scored.
// Columns: observed, simulated, present observations.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, MissingObservations,
    ::testing::Values(
        MissingCase{{"GaugeCode999"},     {1, -999, 2, 3, 4},     {2, 500, 4, 6, 8},   4},
        MissingCase{{"GaugeCode9999"},    {1, 2, 3, -9999, 4},    {2, 4, 6, -7, 8},    4},
        MissingCase{{"NaN"},              {nan, 1, 2, 3, 4},      {-3, 2, 4, 6, 8},    4},
        MissingCase{{"SmallNegative"},    {1, 2, 3, 4, -0.001},   {2, 4, 6, 8, 1e6},   4},
        MissingCase{{"Infinite"},         {1, inf, 2, 3, 4},      {2, 0, 4, 6, 8},     4},
        MissingCase{{"NegativeInfinite"}, {1, 2, -inf, 3, 4},     {2, 4, -1, 6, 8},    4},
        MissingCase{{"SeveralKinds"},
                    {-999, 1, nan, -1, 2, inf, 3, -9999, 4, nan},
                    {9,    2, -9,  9,  4, 9,   6, 9,     8, 9},                        4}),
    CaseName());
// clang-format on

// A zero observation, -0 included, is a present one.
TEST(MissingObservations, ZeroIsPresent) {
  const std::vector<double> observed = {0, -0.0, 1, 3};
  const Scorer scorer(observed.data(), observed.size(), {0, 3});
  EXPECT_EQ(scorer.presentObservations(), 4u);
}

// --- The period ---
//
// The Doubled series is placed at first..last of a longer one whose other
// steps have observations far off and a simulation that is not finite:
// only the period counts, and both its ends do.

struct PeriodCase : NamedCase {
  std::size_t steps;
  Period period;
};

class PeriodBoundaries : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodBoundaries, ScoreFirstToLastIncluded) {
  const PeriodCase& c = GetParam();
  std::vector<double> observed(c.steps, 1000);
  std::vector<double> simulated(c.steps, nan);
  const std::vector<double> o = {1, 2, 3, 4};
  const std::vector<double> s = {2, 4, 6, 8};
  ASSERT_EQ(c.period.last - c.period.first + 1, o.size());
  for (std::size_t k = 0; k < o.size(); ++k) {
    observed[c.period.first + k] = o[k];
    simulated[c.period.first + k] = s[k];
  }
  const Scorer scorer(observed.data(), observed.size(), c.period);
  const ScoreReport report = scorer.scores(simulated.data());
  EXPECT_TRUE(report.simulationFinite);
  EXPECT_EQ(report.periodSteps, 4u);
  EXPECT_EQ(report.presentObservations, 4u);
  expectSameScores(report, scoresOf(o, s));
  for (Objective objective : allObjectives()) {
    SCOPED_TRACE(objectiveName(objective));
    EXPECT_TRUE(
        std::isfinite(scorer.objectiveValue(objective, simulated.data())));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeriodBoundaries,
    ::testing::Values(PeriodCase{{"WholeSeries"}, 4, {0, 3}},
                      PeriodCase{{"AtTheStart"}, 9, {0, 3}},
                      PeriodCase{{"AfterAWarmUp"}, 9, {3, 6}},
                      PeriodCase{{"AtTheEnd"}, 9, {5, 8}}),
    CaseName());

// A one-step period scores that step: RMSE is its error, and the one
// observation is constant.
TEST(PeriodBoundaries, OneStep) {
  const std::vector<double> observed = {5, 2, 7};
  const std::vector<double> simulated = {nan, 4.5, nan};
  const Scorer scorer(observed.data(), observed.size(), {1, 1});
  const ScoreReport report = scorer.scores(simulated.data());
  EXPECT_EQ(report.periodSteps, 1u);
  ASSERT_TRUE(report.score(Statistic::rmse).defined);
  EXPECT_CLOSE(report.score(Statistic::rmse).value, 2.5, 0);
  EXPECT_FALSE(report.score(Statistic::nse).defined);
  EXPECT_STREQ(report.score(Statistic::nse).reason,
               reason::constantObservations);
}

struct BadPeriodCase : NamedCase {
  std::size_t steps;
  Period period;
};

class BadPeriod : public ::testing::TestWithParam<BadPeriodCase> {};

TEST_P(BadPeriod, IsRefused) {
  const BadPeriodCase& c = GetParam();
  const std::vector<double> observed(c.steps, 1);
  EXPECT_THROW(Scorer(observed.data(), observed.size(), c.period),
               std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadPeriod,
    ::testing::Values(BadPeriodCase{{"FirstAfterLast"}, 5, {3, 2}},
                      BadPeriodCase{{"LastBeyondTheSeries"}, 5, {0, 5}},
                      BadPeriodCase{{"EmptySeries"}, 0, {0, 0}}),
    CaseName());

// --- Undefined scores ---
//
// Each row lists the scores that are undefined, by the names of
// namedScores() ("_log" stands for every score of the log flows, "*" for
// every score), with the reason; every other score is defined. The
// objectives give +infinity exactly for the undefined ones.

struct Undefined {
  std::string names;
  const char* reason;
};

struct UndefinedCase : NamedCase {
  std::vector<double> observed;
  std::vector<double> simulated;
  std::vector<Undefined> undefined;
};

// The reason the row gives for the score, or nullptr when it is defined.
const char* expectedReason(const UndefinedCase& c, const std::string& name) {
  for (const Undefined& u : c.undefined) {
    const std::string& names = u.names;
    const bool group = !names.empty() && names.front() == '_';
    if (names == "*" || names == name ||
        (group && name.size() > names.size() &&
         name.compare(name.size() - names.size(), names.size(), names) == 0)) {
      return u.reason;
    }
  }
  return nullptr;
}

class UndefinedScores : public ::testing::TestWithParam<UndefinedCase> {};

TEST_P(UndefinedScores, AreReportedWithTheirReason) {
  const UndefinedCase& c = GetParam();
  const ScoreReport report = scoresOf(c.observed, c.simulated);
  for (const auto& [name, score] : namedScores(report)) {
    SCOPED_TRACE(name);
    const char* why = expectedReason(c, name);
    if (why != nullptr) {
      EXPECT_FALSE(score.defined) << score.value;
      EXPECT_TRUE(std::isnan(score.value));
      EXPECT_STREQ(score.reason, why);
    } else {
      EXPECT_TRUE(score.defined) << score.reason;
      EXPECT_TRUE(std::isfinite(score.value));
    }
  }
}

TEST_P(UndefinedScores, GiveAnInfiniteObjective) {
  const UndefinedCase& c = GetParam();
  const Scorer scorer(c.observed.data(), c.observed.size(),
                      {0, c.observed.size() - 1});
  const ScoreReport report = scorer.scores(c.simulated.data());
  for (Objective objective : allObjectives()) {
    SCOPED_TRACE(objectiveName(objective));
    const double value = scorer.objectiveValue(objective, c.simulated.data());
    const Score score = reportedScore(report, objective);
    if (score.defined) {
      EXPECT_CLOSE(scoreFromObjective(objective, value), score.value, 0);
    } else {
      EXPECT_EQ(value, inf);
    }
  }
}

// Scorer::values gives each score's bits as the report has them, NaN for
// an undefined one: asked one score at a time, and all at once in reverse
// order.
void expectValuesAreTheReports(const Scorer& scorer, const double* simulated) {
  const ScoreReport report = scorer.scores(simulated);
  std::vector<std::size_t> all;
  for (std::size_t row = scoreCount; row-- > 0;) all.push_back(row);
  std::vector<double> together(all.size());
  scorer.values(simulated, all, together.data());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t row = all[i];
    SCOPED_TRACE(scoreTable()[row].key);
    double alone = 0;
    scorer.values(simulated, {row}, &alone);
    const Score& score = report.scores[row];
    for (double value : {alone, together[i]}) {
      if (score.defined) {
        EXPECT_CLOSE(value, score.value, 0);
      } else {
        EXPECT_TRUE(std::isnan(value)) << value;
      }
    }
  }
}

TEST_P(UndefinedScores, AreNotANumberAmongValues) {
  const UndefinedCase& c = GetParam();
  const Scorer scorer(c.observed.data(), c.observed.size(),
                      {0, c.observed.size() - 1});
  expectValuesAreTheReports(scorer, c.simulated.data());
}

// Constant observations leave beta, PBIAS and RMSE defined, and beta of the
// transformed flows too.
std::vector<Undefined> undefinedByConstantObservations() {
  std::vector<Undefined> list;
  for (const char* suffix : {"", "_sqrt", "_log", "_inverse"}) {
    for (const char* name :
         {"nse", "kge", "kge_prime", "r", "alpha", "gamma"}) {
      list.push_back(
          {std::string(name) + suffix, reason::constantObservations});
    }
  }
  return list;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UndefinedScores,
    ::testing::Values(
        UndefinedCase{{"NoObservation"},
                      {-999, nan, -1},
                      {1, 2, 3},
                      {{"*", reason::noObservation}}},
        // beta = 2.5 / 2, PBIAS = 100 * 2 / 8, RMSE = sqrt(6 / 4).
        UndefinedCase{{"ConstantObservations"},
                      {2, 2, 2, 2},
                      {1, 2, 3, 4},
                      undefinedByConstantObservations()},
        // The two-pass sum of squared deviations of these is not zero.
        UndefinedCase{{"ConstantTenths"},
                      {0.1, 0.1, 0.1},
                      {0.1, 0.2, 0.3},
                      undefinedByConstantObservations()},
        UndefinedCase{{"OneObservation"},
                      {-999, 3, -999},
                      {1, 2, 3},
                      undefinedByConstantObservations()},
        // Every observation zero: beta and PBIAS divide by zero, eps is 0
        // and the log and inverse of a zero flow are not finite.
        UndefinedCase{{"ZeroObservations"},
                      {0, 0, 0, 0},
                      {1, 2, 3, 4},
                      {{"nse", reason::constantObservations},
                       {"kge", reason::constantObservations},
                       {"kge_prime", reason::constantObservations},
                       {"r", reason::constantObservations},
                       {"alpha", reason::constantObservations},
                       {"gamma", reason::constantObservations},
                       {"beta", reason::zeroObservedMean},
                       {"pbias", reason::zeroObservedMean},
                       {"nse_sqrt", reason::constantObservations},
                       {"kge_sqrt", reason::constantObservations},
                       {"kge_prime_sqrt", reason::constantObservations},
                       {"r_sqrt", reason::constantObservations},
                       {"alpha_sqrt", reason::constantObservations},
                       {"gamma_sqrt", reason::constantObservations},
                       {"beta_sqrt", reason::zeroObservedMean},
                       {"_log", reason::transformNotFinite},
                       {"_inverse", reason::transformNotFinite}}},
        // alpha = 0, beta = 2 / 2.5, gamma = 0, NSE = 1 - 6 / 5.
        UndefinedCase{{"ConstantSimulation"},
                      {1, 2, 3, 4},
                      {2, 2, 2, 2},
                      {{"r", reason::constantSimulation},
                       {"kge", reason::constantSimulation},
                       {"kge_prime", reason::constantSimulation},
                       {"r_sqrt", reason::constantSimulation},
                       {"kge_sqrt", reason::constantSimulation},
                       {"kge_prime_sqrt", reason::constantSimulation},
                       {"r_log", reason::constantSimulation},
                       {"r_inverse", reason::constantSimulation},
                       {"kge_inverse", reason::constantSimulation},
                       {"kge_prime_inverse", reason::constantSimulation}}},
        // beta = 0 keeps KGE defined; gamma divides by the mean.
        UndefinedCase{{"ZeroSimulatedMean"},
                      {1, 2, 3, 4},
                      {-1, 1, -1, 1},
                      {{"gamma", reason::zeroSimulatedMean},
                       {"kge_prime", reason::zeroSimulatedMean},
                       {"_sqrt", reason::negativeSimulation},
                       {"_log", reason::negativeSimulation},
                       {"_inverse", reason::negativeSimulation}}},
        UndefinedCase{{"NegativeSimulation"},
                      {1, 2, 3, 4},
                      {1, 2, -0.5, 4},
                      {{"_sqrt", reason::negativeSimulation},
                       {"_log", reason::negativeSimulation},
                       {"_inverse", reason::negativeSimulation}}},
        // Finite values whose squared deviations overflow; their sum, the
        // mean, beta and PBIAS do not, nor do the square-root and log flows.
        UndefinedCase{{"Overflow"},
                      {1, 2, 3, 4},
                      {1e300, 2e300, 3e300, 4e300},
                      {{"nse", reason::outOfRange},
                       {"kge", reason::outOfRange},
                       {"kge_prime", reason::outOfRange},
                       {"r", reason::outOfRange},
                       {"alpha", reason::outOfRange},
                       {"gamma", reason::outOfRange},
                       {"rmse", reason::outOfRange},
                       // The inverse flows, about 1e-300, have squared
                       // deviations that underflow to zero.
                       {"r_inverse", reason::outOfRange},
                       {"kge_inverse", reason::outOfRange},
                       {"kge_prime_inverse", reason::outOfRange}}}),
    CaseName());

// Hand-worked values of the ConstantObservations and ConstantSimulation
// rows.
TEST(UndefinedScores, LeaveTheOtherScoresAsWorkedOut) {
  const ScoreReport constantObserved = scoresOf({2, 2, 2, 2}, {1, 2, 3, 4});
  EXPECT_CLOSE(constantObserved.score(Statistic::beta).value, 1.25, 0);
  EXPECT_CLOSE(constantObserved.score(Statistic::pbias).value, 25, 0);
  EXPECT_CLOSE(constantObserved.score(Statistic::rmse).value, std::sqrt(1.5),
               0);
  const ScoreReport constantSimulated = scoresOf({1, 2, 3, 4}, {2, 2, 2, 2});
  EXPECT_CLOSE(constantSimulated.score(Statistic::alpha).value, 0, 0);
  EXPECT_CLOSE(constantSimulated.score(Statistic::beta).value, 0.8, 0);
  EXPECT_CLOSE(constantSimulated.score(Statistic::gamma).value, 0, 0);
  EXPECT_CLOSE(constantSimulated.score(Statistic::nse).value, 1 - 6.0 / 5, 0);
}

// --- A simulation that is not finite ---

struct NotFiniteCase : NamedCase {
  std::vector<double> simulated;
};

class NotFiniteSimulation : public ::testing::TestWithParam<NotFiniteCase> {};

// Observations of steps 1 to 6 scored, step 3's missing; steps 0 and 7 lie
// outside the period.
const std::vector<double> periodObserved = {1, 1, 2, -999, 3, 4, 5, 1};
const Period middle = {1, 6};

TEST_P(NotFiniteSimulation, MakesEveryScoreUndefinedAndIsFlagged) {
  const Scorer scorer(periodObserved.data(), periodObserved.size(), middle);
  const ScoreReport report = scorer.scores(GetParam().simulated.data());
  EXPECT_FALSE(report.simulationFinite);
  EXPECT_EQ(report.periodSteps, 6u);
  EXPECT_EQ(report.presentObservations, 5u);
  for (const auto& [name, score] : namedScores(report)) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(score.defined);
    EXPECT_STREQ(score.reason, reason::simulationNotFinite);
  }
}

TEST_P(NotFiniteSimulation, GivesAnInfiniteObjective) {
  const Scorer scorer(periodObserved.data(), periodObserved.size(), middle);
  for (Objective objective : allObjectives()) {
    SCOPED_TRACE(objectiveName(objective));
    EXPECT_EQ(scorer.objectiveValue(objective, GetParam().simulated.data()),
              inf);
  }
}

TEST_P(NotFiniteSimulation, IsNotANumberAmongValues) {
  const Scorer scorer(periodObserved.data(), periodObserved.size(), middle);
  expectValuesAreTheReports(scorer, GetParam().simulated.data());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotFiniteSimulation,
    ::testing::Values(
        NotFiniteCase{{"NaNAtAScoredStep"}, {0, 1, 2, 0, nan, 4, 5, 0}},
        NotFiniteCase{{"InfinityAtTheFirstStep"}, {0, inf, 2, 0, 3, 4, 5, 0}},
        NotFiniteCase{{"NegativeInfinityAtTheLastStep"},
                      {0, 1, 2, 0, 3, 4, -inf, 0}},
        NotFiniteCase{{"NaNWhereTheObservationIsMissing"},
                      {0, 1, 2, nan, 3, 4, 5, 0}},
        NotFiniteCase{{"InfinityWhereTheObservationIsMissing"},
                      {0, 1, 2, inf, 3, 4, 5, 0}}),
    CaseName());

// The same observations with a finite simulation, and values that are not
// finite only outside the period.
TEST(NotFiniteSimulation, OutsideThePeriodDoesNotCount) {
  const std::vector<double> simulated = {nan, 1, 2, 0, 3, 4, 5, inf};
  const Scorer scorer(periodObserved.data(), periodObserved.size(), middle);
  const ScoreReport report = scorer.scores(simulated.data());
  EXPECT_TRUE(report.simulationFinite);
  EXPECT_TRUE(report.score(Statistic::nse).defined)
      << report.score(Statistic::nse).reason;
}

// --- The objectives agree with the report ---

struct AgreementCase : NamedCase {
  bool gaps;
};

class ObjectiveAgreement : public ::testing::TestWithParam<AgreementCase> {};

// A storm hydrograph of 500 steps, and a simulation that is late, biased
// and noisy; with gaps, every seventh observation is missing.
void stormSeries(bool gaps, std::vector<double>& observed,
                 std::vector<double>& simulated) {
  observed.assign(500, 0);
  simulated.assign(500, 0);
  std::uint64_t state = 12345;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double noise = static_cast<double>(state >> 11) * 0x1.0p-53;
    const double t = static_cast<double>(i % 100);
    observed[i] = 0.3 + 12 * t * std::exp(-t / 8) / 8;
    const double late = t < 2 ? 0 : t - 2;
    simulated[i] =
        (0.2 + 13 * late * std::exp(-late / 9) / 9) * (0.9 + 0.2 * noise);
    if (gaps && i % 7 == 3) observed[i] = (i % 2 == 0) ? -999 : nan;
  }
  observed[30] = 0;  // a zero flow for the log
}

TEST_P(ObjectiveAgreement, ToTheLastBit) {
  std::vector<double> observed, simulated;
  stormSeries(GetParam().gaps, observed, simulated);
  const Scorer scorer(observed.data(), observed.size(), {24, 499});
  const ScoreReport report = scorer.scores(simulated.data());
  for (Objective objective : allObjectives()) {
    SCOPED_TRACE(objectiveName(objective));
    const Score score = reportedScore(report, objective);
    ASSERT_TRUE(score.defined) << score.reason;
    const double value = scorer.objectiveValue(objective, simulated.data());
    EXPECT_CLOSE(scoreFromObjective(objective, value), score.value, 0);
  }
}

// The report against straightforward long-double formulas.
TEST_P(ObjectiveAgreement, ReportMatchesTheDefinitions) {
  std::vector<double> observed, simulated;
  stormSeries(GetParam().gaps, observed, simulated);
  const Scorer scorer(observed.data(), observed.size(), {24, 499});
  const ScoreReport report = scorer.scores(simulated.data());
  std::vector<long double> o, s, logO, logS;
  long double sum = 0;
  for (std::size_t i = 24; i < observed.size(); ++i) {
    if (!(observed[i] >= 0)) continue;
    o.push_back(observed[i]);
    s.push_back(simulated[i]);
    sum += observed[i];
  }
  EXPECT_EQ(report.presentObservations, o.size());
  const long double epsilon = sum / o.size() / 100;
  for (std::size_t k = 0; k < o.size(); ++k) {
    logO.push_back(std::log(o[k] + epsilon));
    logS.push_back(std::log(s[k] + epsilon));
  }
  const Reference plain = reference(o, s);
  const Reference logFlows = reference(logO, logS);
  EXPECT_CLOSE(report.score(Statistic::nse).value, plain.nse, 1e-12);
  EXPECT_CLOSE(report.score(Statistic::kge).value, plain.kge, 1e-12);
  EXPECT_CLOSE(report.score(Statistic::nse, Flows::log).value, logFlows.nse,
               1e-12);
  EXPECT_CLOSE(report.score(Statistic::r, Flows::log).value, logFlows.r, 1e-12);
}

TEST_P(ObjectiveAgreement, ValuesAreTheReportsBits) {
  std::vector<double> observed, simulated;
  stormSeries(GetParam().gaps, observed, simulated);
  const Scorer scorer(observed.data(), observed.size(), {24, 499});
  expectValuesAreTheReports(scorer, simulated.data());
}

// Scoring twice gives the same bits.
TEST_P(ObjectiveAgreement, IsReproducible) {
  std::vector<double> observed, simulated;
  stormSeries(GetParam().gaps, observed, simulated);
  const Scorer scorer(observed.data(), observed.size(), {24, 499});
  expectSameScores(scorer.scores(simulated.data()),
                   scorer.scores(simulated.data()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ObjectiveAgreement,
    ::testing::Values(AgreementCase{{"CompleteRecord"}, false},
                      AgreementCase{{"RecordWithGaps"}, true}),
    CaseName());

// --- Units and magnitudes ---
//
// The series of a case: the storm hydrograph with or without gaps, or a
// short one with zero flows (eps matters there).
struct SeriesCase : NamedCase {
  int kind;  // 0 storm, 1 storm with gaps, 2 zero flows
};

void seriesOf(const SeriesCase& c, std::vector<double>& observed,
              std::vector<double>& simulated) {
  if (c.kind == 2) {
    observed = {0, 0, 2, 6, 3, 1, 0.5, 0.2};
    simulated = {0, 1, 2, 5, 4, 1.5, 0.4, 0};
  } else {
    stormSeries(c.kind == 1, observed, simulated);
  }
}

std::vector<double> times(std::vector<double> values, double factor) {
  for (double& v : values) {
    if (v >= 0) v *= factor;  // missing stays missing
  }
  return values;
}

class UnitChange : public ::testing::TestWithParam<SeriesCase> {};

// m3/s to l/s: every score without a unit of discharge reads the same, and
// is defined exactly where it was.
TEST_P(UnitChange, LeavesEveryDimensionlessScore) {
  std::vector<double> observed, simulated;
  seriesOf(GetParam(), observed, simulated);
  const ScoreReport before = scoresOf(observed, simulated);
  const ScoreReport after =
      scoresOf(times(observed, 1000), times(simulated, 1000));
  std::size_t compared = 0;
  for (std::size_t k = 0; k < scoreCount; ++k) {
    const ScoreRow& row = scoreTable()[k];
    SCOPED_TRACE(row.key);
    ASSERT_TRUE(before.scores[k].defined) << before.scores[k].reason;
    ASSERT_TRUE(after.scores[k].defined) << after.scores[k].reason;
    if (!isDimensionless(row)) {
      EXPECT_CLOSE(after.scores[k].value, 1000 * before.scores[k].value, 1e-12);
      continue;
    }
    EXPECT_CLOSE(after.scores[k].value, before.scores[k].value, 1e-12);
    ++compared;
  }
  EXPECT_EQ(compared, scoreCount - 1);  // all but RMSE
}

INSTANTIATE_TEST_SUITE_P(Table, UnitChange,
                         ::testing::Values(SeriesCase{{"Storm"}, 0},
                                           SeriesCase{{"StormWithGaps"}, 1},
                                           SeriesCase{{"ZeroFlows"}, 2}),
                         CaseName());

// Flows of any magnitude within about 1e-150 to 1e150 give r, KGE and KGE'
// (and every other score of the plain flows but RMSE) as at 1 m3/s.
struct MagnitudeCase : NamedCase {
  double factor;
  double tolerance;  // 0: the same bits (a power of two scales exactly)
};

class Magnitudes : public ::testing::TestWithParam<MagnitudeCase> {};

TEST_P(Magnitudes, LeaveCorrelationAndKgeDefinedAndAccurate) {
  const MagnitudeCase& c = GetParam();
  std::vector<double> observed, simulated;
  stormSeries(true, observed, simulated);
  const ScoreReport base = scoresOf(observed, simulated);
  const ScoreReport scaled =
      scoresOf(times(observed, c.factor), times(simulated, c.factor));
  for (Statistic statistic : {Statistic::r, Statistic::kge, Statistic::kgePrime,
                              Statistic::nse, Statistic::alpha, Statistic::beta,
                              Statistic::gamma, Statistic::pbias}) {
    const std::size_t k = *scoreIndex(statistic, Flows::plain);
    SCOPED_TRACE(scoreTable()[k].key);
    ASSERT_TRUE(scaled.scores[k].defined) << scaled.scores[k].reason;
    EXPECT_CLOSE(scaled.scores[k].value, base.scores[k].value, c.tolerance);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Magnitudes,
    ::testing::Values(
        MagnitudeCase{{"Tiny"},          1e-150,            1e-13},
        MagnitudeCase{{"Small"},         1e-80,             1e-13},
        MagnitudeCase{{"Large"},         1e77,              1e-13},
        MagnitudeCase{{"Huge"},          1e150,             1e-13},
        // Beyond the range of the unscaled product, and within: exact.
        MagnitudeCase{{"TwoToMinus500"}, std::ldexp(1, -500), 0},
        MagnitudeCase{{"TwoToMinus100"}, std::ldexp(1, -100), 0},
        MagnitudeCase{{"TwoTo300"},      std::ldexp(1, 300),  0},
        MagnitudeCase{{"TwoTo490"},      std::ldexp(1, 490),  0}),
    CaseName());
// clang-format on

// The objectives read the same at any magnitude, and agree with the report.
TEST_P(Magnitudes, KeepTheObjectivesInStepWithTheReport) {
  std::vector<double> observed, simulated;
  stormSeries(false, observed, simulated);
  observed = times(observed, GetParam().factor);
  simulated = times(simulated, GetParam().factor);
  const Scorer scorer(observed.data(), observed.size(), {0, 499});
  const ScoreReport report = scorer.scores(simulated.data());
  for (Objective objective : {Objective::kge, Objective::kgePrime}) {
    SCOPED_TRACE(objectiveName(objective));
    const double value = scorer.objectiveValue(objective, simulated.data());
    ASSERT_TRUE(std::isfinite(value));
    EXPECT_CLOSE(scoreFromObjective(objective, value),
                 reportedScore(report, objective).value, 0);
  }
}

// --- Objective names ---

struct NameCase : NamedCase {
  Objective objective;
  const char* text;
};

class ObjectiveNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ObjectiveNames, RoundTrip) {
  const NameCase& c = GetParam();
  EXPECT_STREQ(objectiveName(c.objective), c.text);
  EXPECT_EQ(parseObjective(c.text), c.objective);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ObjectiveNames,
    ::testing::Values(NameCase{{"Nse"}, Objective::nse, "nse"},
                      NameCase{{"Kge"}, Objective::kge, "kge"},
                      NameCase{{"KgePrime"}, Objective::kgePrime, "kge_prime"},
                      NameCase{{"NseLog"}, Objective::nseLog, "nse_log"},
                      NameCase{{"Rmse"}, Objective::rmse, "rmse"}),
    CaseName());

// The spellings of earlier versions and of the other separator are taken
// quietly; objectiveName prints the key alone.
struct SpellingCase : NamedCase {
  const char* text;
  Objective objective;
};

class OtherSpellings : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(OtherSpellings, AreAccepted) {
  EXPECT_EQ(parseObjective(GetParam().text), GetParam().objective);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OtherSpellings,
    ::testing::Values(
        SpellingCase{{"KgePrimeDashed"}, "kge-prime", Objective::kgePrime},
        SpellingCase{{"LogNseDashed"}, "log-nse", Objective::nseLog},
        SpellingCase{{"LogNse"}, "log_nse", Objective::nseLog},
        SpellingCase{{"NseLogDashed"}, "nse-log", Objective::nseLog}),
    CaseName());

TEST(ObjectiveNames, EveryObjectiveIsListedOnce) {
  EXPECT_EQ(allObjectives(),
            (std::vector<Objective>{Objective::nse, Objective::kge,
                                    Objective::kgePrime, Objective::nseLog,
                                    Objective::rmse}));
  EXPECT_EQ(objectiveChoices(), "nse, kge, kge_prime, nse_log or rmse");
}

TEST(ObjectiveNames, OthersAreNotObjectives) {
  for (const char* text :
       {"", "NSE", "kgeprime", "log", "nse ", "kge__prime", "r", "kge_log"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseObjective(text).has_value());
  }
}

// The worst objective reads as the worst score.
TEST(ObjectiveNames, InfinityIsTheWorstScore) {
  EXPECT_EQ(scoreFromObjective(Objective::nse, inf), -inf);
  EXPECT_EQ(scoreFromObjective(Objective::kge, inf), -inf);
  EXPECT_EQ(scoreFromObjective(Objective::kgePrime, inf), -inf);
  EXPECT_EQ(scoreFromObjective(Objective::nseLog, inf), -inf);
  EXPECT_EQ(scoreFromObjective(Objective::rmse, inf), inf);
}

}  // namespace
}  // namespace fit
}  // namespace tamru
