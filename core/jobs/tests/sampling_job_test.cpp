#include "core/jobs/sampling_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/jobs/request_checks.h"
#include "core/jobs/tests/request_refusal.h"
#include "core/scores/log_likelihood.h"

namespace tamru {
namespace fit {
namespace {

constexpr std::size_t hours = 300;

// Showers every two days over 300 hours, observations of a weekly rhythm
// with one missing; the first five parameters free (the initial moisture
// ratio between 0.3 and 0.9), the calibration period the steps 101 to 200
// and the validation period the rest, 3 chains, 600 runs, one thread.
struct SamplingInputs {
  SamplingInputs() : P(hours), E0(hours, 0.2), observed(hours) {
    for (std::size_t i = 0; i < hours; ++i) {
      P[i] = i % 48 < 6 ? static_cast<double>(1 + i % 4) : 0;
      observed[i] = 0.5 + 0.1 * static_cast<double>(i % 7);
    }
    observed[150] = -999;
    request.bounds[1] = {0.3, 0.9};
    for (std::size_t k = 5; k < parameterCount; ++k) {
      request.bounds[k].upper = request.bounds[k].lower;
    }
    request.calibration = {100, 199};
    request.validation = Period{200, hours - 1};
    request.likelihood = Likelihood::heteroscedasticAr1;
    request.settings.budget = 600;
    request.settings.rhatLimit = 0;
    request.settings.seed = 3;
    request.bandDraws = 50;
    request.threads = 1;
  }

  const SamplingRequest& ready() {
    request.record = {P.data(), E0.data(), observed.data(), P.size()};
    return request;
  }

  std::vector<double> P, E0, observed;
  SamplingRequest request;
};

TEST(SamplingJob, TheSameSeedGivesTheSameDrawsAndBandOnOneAndTwoThreads) {
  SamplingInputs one;
  const SamplingResult a = samplePosterior(one.ready());
  SamplingInputs two;
  two.request.threads = 2;
  const SamplingResult b = samplePosterior(two.ready());
  EXPECT_EQ(b.threads, 2u);
  EXPECT_EQ(a.dream.state.draws, b.dream.state.draws);
  EXPECT_EQ(a.dream.state.logDensities, b.dream.state.logDensities);
  ASSERT_EQ(a.bands.size(), 2u);
  for (std::size_t p = 0; p < a.bands.size(); ++p) {
    EXPECT_EQ(a.bands[p].lower, b.bands[p].lower);
    EXPECT_EQ(a.bands[p].median, b.bands[p].median);
    EXPECT_EQ(a.bands[p].upper, b.bands[p].upper);
    EXPECT_EQ(a.bands[p].parameterUpper, b.bands[p].parameterUpper);
  }
}

// The draws' log-likelihoods are those of the model's own run of each
// draw's parameters, from the first step, over the calibration period.
TEST(SamplingJob, EachDrawCarriesTheLogLikelihoodOfItsOwnRun) {
  SamplingInputs in;
  const SamplingRequest& request = in.ready();
  const SamplingResult result = samplePosterior(request);
  const DreamState& s = result.dream.state;
  ASSERT_EQ(result.sampled, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  ASSERT_EQ(result.sampledErrors.size(), 3u);
  ASSERT_EQ(s.dimension, 8u);
  for (std::size_t k = 0; k < s.logDensities.size(); k += 37) {
    Parameters par{};
    for (std::size_t j = 0; j < parameterCount; ++j) {
      par[j] = request.bounds[j].lower;
    }
    const double* draw = &s.draws[k * s.dimension];
    for (std::size_t j = 0; j < 5; ++j) par[j] = draw[j];
    const std::vector<double> q =
        simulateRecord(par, request.record, request.catchment);
    EXPECT_EQ(logLikelihood(request.likelihood, draw + 5, in.observed.data(),
                            q.data(), request.calibration),
              s.logDensities[k]);
  }
}

TEST(SamplingJob, TheBandIsOrderedAndCoversEachPeriodStepByStep) {
  SamplingInputs in;
  const SamplingResult result = samplePosterior(in.ready());
  EXPECT_EQ(result.bandDraws, 50u);
  const std::vector<std::size_t> observedSteps{99, 100};
  for (std::size_t p = 0; p < 2; ++p) {
    const PeriodBand& band = result.bands[p];
    EXPECT_EQ(band.lower.size(), 100u);
    EXPECT_EQ(band.observed, observedSteps[p]);
    for (std::size_t t = 0; t < band.lower.size(); ++t) {
      EXPECT_LE(band.lower[t], band.median[t]);
      EXPECT_LE(band.median[t], band.upper[t]);
      EXPECT_LE(band.parameterLower[t], band.parameterUpper[t]);
    }
    EXPECT_GE(band.coverage, 0);
    EXPECT_LE(band.coverage, 1);
    EXPECT_GT(band.meanWidth, 0);
  }
}

// The checkpoint as a door's file keeps it: the state replaced, the
// journal cut to what the state counts and appended.
struct SavedCheckpoint {
  Checkpoint files;
  void update(const CheckpointUpdate& u) {
    files.state = u.state;
    files.journal = files.journal.substr(0, u.journalKept) + u.journalRows;
  }
};

TEST(SamplingJob, AnInterruptedAndResumedSamplingEqualsAnUninterruptedOne) {
  SamplingInputs in;
  in.request.settings.rhatLimit = 1.2;
  const SamplingRequest& request = in.ready();
  const SamplingResult whole = samplePosterior(request);
  SavedCheckpoint saved;
  std::size_t asked = 0;
  SamplingObserver first;
  first.checkpoint = [&](const CheckpointUpdate& u) { saved.update(u); };
  first.stopRequested = [&] { return ++asked > 60; };
  const SamplingResult stopped = samplePosterior(request, first);
  EXPECT_EQ(stopped.dream.stop, DreamStop::interrupted);
  EXPECT_TRUE(stopped.bands.empty());
  // Stopped again after more generations, from the first checkpoint.
  asked = 0;
  const SamplingResult again = samplePosterior(request, first, &saved.files);
  EXPECT_EQ(again.dream.stop, DreamStop::interrupted);
  SamplingObserver second;
  second.checkpoint = [&](const CheckpointUpdate& u) { saved.update(u); };
  const SamplingResult resumed = samplePosterior(request, second, &saved.files);
  EXPECT_EQ(resumed.dream.stop, whole.dream.stop);
  EXPECT_EQ(resumed.dream.state.draws, whole.dream.state.draws);
  EXPECT_EQ(resumed.dream.state.logDensities, whole.dream.state.logDensities);
  EXPECT_EQ(resumed.dream.state.accepted, whole.dream.state.accepted);
  EXPECT_EQ(resumed.dream.state.evaluations, whole.dream.state.evaluations);
  EXPECT_EQ(resumed.bands[0].lower, whole.bands[0].lower);
  EXPECT_EQ(resumed.bands[1].upper, whole.bands[1].upper);
}

TEST(SamplingJob, ACheckpointOfAnotherSamplingIsRefused) {
  SamplingInputs in;
  SavedCheckpoint saved;
  SamplingObserver observer;
  observer.checkpoint = [&](const CheckpointUpdate& u) { saved.update(u); };
  samplePosterior(in.ready(), observer);
  SamplingInputs other;
  other.request.settings.seed = 4;
  EXPECT_THROW(samplePosterior(other.ready(), {}, &saved.files),
               CheckpointInputsMismatch);
  SamplingInputs changedData;
  changedData.observed[120] = 0.75;
  EXPECT_THROW(samplePosterior(changedData.ready(), {}, &saved.files),
               CheckpointInputsMismatch);
  Checkpoint cut = saved.files;
  cut.journal.resize(cut.journal.size() / 2);
  EXPECT_THROW(samplePosterior(in.ready(), {}, &cut), std::runtime_error);
}

TEST(SamplingJob, QuantilesInterpolateBetweenOrderStatistics) {
  const std::vector<double> sorted{1, 2, 4, 8, 16};
  struct Case {
    double q, expected;
  };
  for (const Case& c : std::vector<Case>{
           {0, 1}, {0.5, 4}, {1, 16}, {0.025, 1.1}, {0.975, 15.2}}) {
    SCOPED_TRACE(c.q);
    EXPECT_DOUBLE_EQ(quantileOfSorted(sorted, c.q), c.expected);
  }
  EXPECT_EQ(quantileOfSorted({3}, 0.975), 3);
}

using RefusalCase = SpoiltRequest<SamplingInputs>;

class SamplingRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SamplingRefusals, NameTheProblemBeforeAnyRun) {
  EXPECT_EQ(refusalOf(GetParam(),
                      [](const SamplingRequest& request) {
                        samplePosterior(request);
                      }),
            GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SamplingRefusals,
    ::testing::Values(
        RefusalCase{{"Sound"}, [](SamplingInputs&) {}, ""},
        RefusalCase{{"BudgetBeyondTheDrawsKept"},
                    [](SamplingInputs& in) {
                      in.request.settings.budget = 20000000;
                    },
                    "--budget 20000000: at most 10000000 runs in one "
                    "sampling, whose draws are all kept"},
        RefusalCase{{"ErrorBoundOutsideItsDomain"},
                    [](SamplingInputs& in) {
                      in.request.errorBounds[static_cast<std::size_t>(
                          ErrorParameter::phi)] = {0, 1};
                    },
                    "the bounds of phi leave its domain (-1, 1)"},
        RefusalCase{{"NothingObserved"},
                    [](SamplingInputs& in) {
                      for (std::size_t i = 100; i < 200; ++i) {
                        in.observed[i] = -999;
                      }
                    },
                    "the calibration period has no observed discharge"},
        RefusalCase{{"NoBandDraw"},
                    [](SamplingInputs& in) { in.request.bandDraws = 0; },
                    "the band needs at least one draw"},
        RefusalCase{{"SnowBoundsWithoutSnow"},
                    [](SamplingInputs& in) {
                      in.request.bounds[parameterCount].upper += 1;
                    },
                    "the bounds give thresholdTemperature, a parameter of "
                    "the snow routine, to a sampling without snow"}),
    case_table::CaseName());

}  // namespace
}  // namespace fit
}  // namespace tamru
