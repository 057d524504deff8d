#pragma once
// Goodness-of-fit statistics of a simulated discharge against the observed
// one, over a period of steps: every score of a report, and the objectives
// calibration minimises. Names, units and order are in core/tables/score_table.h,
// the objectives in core/tables/objectives.h.
//
// Which steps are scored. The period is [first, last], both included,
// 0-based; the caller leaves out the warm-up by its choice of first. Within
// the period a step is scored when its observation is present: an observed
// value that is negative (gauges write -999, -9999), NaN or infinite counts
// as missing, and the step is left out together with its simulated value.
// The m scored steps are taken in ascending step order; o_k and s_k below
// are the observed and simulated values of the k-th of them.
//
// The formulas, in the order they are evaluated (population statistics,
// dividing by m; two passes: means first, then sums of squared deviations;
// every sum accumulated in ascending step order, so results are the same to
// the bit on every run):
//   So = sum o_k               mo = So / m
//   Ss = sum s_k               ms = Ss / m
//   SSo = sum (o_k - mo)^2     SSs = sum (s_k - ms)^2
//   Sos = sum (o_k - mo) * (s_k - ms)
//   SSe = sum (s_k - o_k)^2    Se = sum (s_k - o_k)
//   so = sqrt(SSo / m)         ss = sqrt(SSs / m)
//   NSE   = 1 - SSe / SSo                 (minimised: SSe / SSo)
//   RMSE  = sqrt(SSe / m)                 (minimised: RMSE)
//   PBIAS = 100 * Se / So, in percent: positive when the model
//           overestimates (the simulated volume exceeds the observed one)
//   r     = Sos / sqrt(SSo * SSs)         Pearson correlation; SSo, SSs
//           and Sos are first scaled by powers of two that bring SSo and
//           SSs near 1, so that the product neither overflows nor
//           underflows: exact, so r is the same to the bit wherever the
//           unscaled product is a normal double
//   alpha = ss / so                       variability ratio (KGE 2009)
//   beta  = ms / mo                       bias ratio
//   gamma = (ss / ms) / (so / mo)         ratio of the coefficients of
//                                         variation (KGE' 2012)
//   KGE   = 1 - sqrt((r - 1)^2 + (alpha - 1)^2 + (beta - 1)^2)
//   KGE'  = 1 - sqrt((r - 1)^2 + (gamma - 1)^2 + (beta - 1)^2)
//                                         (minimised: the square root)
// Transformed flows: NSE and KGE (with its components) are the same
// functions applied to the transformed series of o_k and s_k (of the log
// flows the report has NSE, r and alpha only, see core/tables/score_table.cpp):
//   square root  sqrt(q)
//   log          log(q + eps)
//   inverse      1 / (q + eps)
// where eps = mo / 100 (mo of the untransformed observations), added to
// both series so that zero flows stay finite.
//
// Undefined scores. A score that cannot be computed is reported as
// undefined, with a reason (see namespace reason), never as a number. The
// checks, in the order made; the first that applies gives the reason:
//   1. the simulation has a NaN or an infinity at any step of the period,
//      whether or not its observation is present: every score;
//   2. no observation is present in the period: every score;
//   3. of the square-root, log and inverse flows only, every score of the
//      transform: a transformed observation is not finite (the log or the
//      inverse of a zero flow when eps is zero, i.e. when every observation
//      is zero); then, a simulated value of a scored step is negative;
//   4. each score on its own (plain or transformed series):
//      - the observations are constant (all scored values equal, one alone
//        included): NSE, r, alpha, gamma, KGE, KGE';
//      - the simulation is constant on the scored steps: r, KGE, KGE';
//      - the observed mean is zero: beta, gamma, KGE, KGE', PBIAS;
//      - the simulated mean is zero: gamma, KGE';
//      - a sum or the result overflows, or underflows to a division by zero
//        (values beyond about 1e150 or below 1e-150; r, KGE and KGE' as
//        well as the others are defined within): that score.
//      KGE and KGE' take the reason of the first undefined of r, alpha (or
//      gamma) and beta.
// Constancy is tested on the values themselves, not on SSo or SSs, whose
// two-pass sums need not be zero for equal values (three times 0.1).

#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "core/tables/objectives.h"
#include "core/scores/period.h"
#include "core/tables/score_table.h"

namespace tamru {
namespace fit {

namespace detail {
// The observed side of one series of the scored steps, plain or
// transformed: its values in step order and what every simulation shares.
struct ObservedSeries {
  std::vector<double> values;  // o_k
  double sum = 0;              // So
  double mean = 0;             // mo
  double squares = 0;          // SSo
  double spread = 0;           // so
  bool constant = true;        // all values equal (or none)
  bool finite = true;          // all values finite
};
}  // namespace detail

// Why a score is undefined (Score::reason points at one of these).
namespace reason {
inline constexpr const char* simulationNotFinite =
    "the simulation is not finite in the period";
inline constexpr const char* noObservation = "no observation in the period";
inline constexpr const char* constantObservations =
    "the observations are constant";
inline constexpr const char* constantSimulation = "the simulation is constant";
inline constexpr const char* zeroObservedMean = "the observed mean is zero";
inline constexpr const char* zeroSimulatedMean = "the simulated mean is zero";
inline constexpr const char* negativeSimulation =
    "a simulated flow is negative, outside the transform's domain";
inline constexpr const char* transformNotFinite =
    "a transformed observation is not finite";
inline constexpr const char* outOfRange =
    "the result is out of the range of double";
}  // namespace reason

// One score: its value when defined, otherwise why not (value is NaN then,
// and is not to be shown).
struct Score {
  bool defined = false;
  double value = std::numeric_limits<double>::quiet_NaN();
  const char* reason = "";  // empty when defined
};

struct ScoreReport {
  std::size_t periodSteps = 0;          // last - first + 1
  std::size_t presentObservations = 0;  // m, the scored steps
  // False when the simulation has a NaN or an infinity at any step of the
  // period; every score is undefined then.
  bool simulationFinite = true;
  // eps of the log and inverse flows (mo / 100); NaN without observations.
  double epsilon = 0;
  // Every score, in the order of scoreTable().
  std::array<Score, scoreCount> scores;

  // The score of statistic on flows; throws std::out_of_range when the
  // report has no such score.
  const Score& score(Statistic statistic, Flows flows = Flows::plain) const;
};

// Whether an observed value is present: negative values (gauges write -999,
// -9999), NaN and infinities are missing.
bool isObservation(double observed);

// Which scores a report shows.
enum class ReportScope { headline, all };

// One score of a report with its row of the table.
struct ReportRow {
  const ScoreRow* row;
  const Score* score;  // into the report
};

// The scores of report in table order: every one, or the headline ones.
std::vector<ReportRow> reportRows(const ScoreReport& report,
                                  ReportScope scope = ReportScope::all);

// The scores of simulations against one observed series over one period.
// Built once from the observations; holds copies of what it needs, so the
// observed array may go afterwards. Evaluating is const and touches no
// shared state: safe from many threads at once.
class Scorer {
 public:
  // observed[0..n). Throws std::invalid_argument unless
  // first <= last < n.
  Scorer(const double* observed, std::size_t n, Period period);

  // The value of objective for simulated[0..n) (only steps first..last are
  // read), to minimise: see core/tables/objectives.h. +infinity when the simulation
  // is not finite in the period or the score is undefined. One pass over
  // the period for finiteness, then one (NSE, RMSE, NSE log) or two (KGE,
  // KGE') passes over the scored steps. Measured by bench/scores_bench on
  // 1,000,000 steps: about 0.9 ns a scored step for NSE and RMSE, 1.5 for
  // KGE and KGE', 4 to 7 for NSE log (a logarithm of every simulated value),
  // against about 50 ns a step for the model.
  double objectiveValue(Objective objective, const double* simulated) const;

  // Every score of simulated[0..n) (only steps first..last are read), for
  // reports: tens of ns a step, not meant for the search loop.
  ScoreReport scores(const double* simulated) const;

  // The values of the scores at rows (positions in scoreTable()) of
  // simulated, NaN where undefined, to the bit what scores() gives: a
  // score that an objective optimises by that objective's passes, any
  // other with the scores of its flows only. For the many runs of an
  // analysis.
  void values(const double* simulated, const std::vector<std::size_t>& rows,
              double* out) const;

  Period period() const { return period_; }
  std::size_t periodSteps() const { return period_.last - period_.first + 1; }
  std::size_t presentObservations() const { return plain_.values.size(); }
  double epsilon() const { return epsilon_; }

 private:
  template <class Work>
  auto withSimulated(const double* simulated, Work work) const;
  // The report's scores of the flows marked, by Flows; the others are left
  // undefined.
  static constexpr std::size_t flowsCount = 4;
  ScoreReport scoresOf(const double* simulated,
                       const std::array<bool, flowsCount>& flows) const;

  Period period_;
  // Steps whose observation is present, ascending; left empty when every
  // step of the period is, and the simulation is then read contiguously.
  std::vector<std::size_t> steps_;
  bool complete_ = false;
  double epsilon_ = 0;
  detail::ObservedSeries plain_;
  detail::ObservedSeries logFlows_;  // for the NSE log objective
  detail::ObservedSeries squareRootFlows_;
  detail::ObservedSeries inverseFlows_;
};

}  // namespace fit
}  // namespace tamru
