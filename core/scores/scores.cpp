#include "core/scores/scores.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tamru {
namespace fit {

using detail::ObservedSeries;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// --- Which steps are scored ---

// No NaN or infinity among x[0..count). Branch-free on the exponent bits,
// so that it vectorises: an exponent of all ones carries into the sign bit.
bool allFinite(const double* x, std::size_t count) {
  constexpr std::uint64_t exponent = 0x7ff0000000000000;
  constexpr std::uint64_t carry = 0x0010000000000000;
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, x + i, sizeof bits);
    seen |= (bits & exponent) + carry;
  }
  return (seen >> 63) == 0;
}

// --- Readers of the simulated value of the k-th scored step ---

// Every step of the period is scored: s_k = start[k].
struct Contiguous {
  const double* start;
  double operator()(std::size_t k) const { return start[k]; }
};

// Some steps are left out: s_k = simulated[steps[k]].
struct Gathered {
  const double* simulated;
  const std::size_t* steps;
  double operator()(std::size_t k) const { return simulated[steps[k]]; }
};

// --- Transformed flows ---

// The one definition of each transform, for observations and simulations.
template <Flows T>
double transformFlow(double q, double epsilon) {
  if constexpr (T == Flows::plain) {
    return q;
  } else if constexpr (T == Flows::squareRoot) {
    return std::sqrt(q);
  } else if constexpr (T == Flows::log) {
    return std::log(q + epsilon);
  } else {
    return 1 / (q + epsilon);
  }
}

template <Flows T, class Sim>
struct Transformed {
  Sim sim;
  double epsilon;
  double operator()(std::size_t k) const {
    return transformFlow<T>(sim(k), epsilon);
  }
};

// --- The sums, each in ascending step order (see the header) ---

// (x - mean)^2, the one form of a squared deviation.
inline double squaredDeviation(double x, double mean) {
  const double d = x - mean;
  return d * d;
}

// The sum of x_k, and whether every x_k equals x_0.
struct Tally {
  double sum;
  bool constant;
};

template <class Reader>
Tally tally(Reader x, std::size_t m) {
  double sum = 0;
  bool varies = false;
  const double x0 = m > 0 ? x(0) : 0;
  for (std::size_t k = 0; k < m; ++k) {
    const double v = x(k);
    sum += v;
    varies |= v != x0;
  }
  return {sum, !varies};
}

// SSs and Sos.
struct Deviations {
  double simSquares;
  double products;
};

template <class Sim>
Deviations deviations(const ObservedSeries& o, Sim s, double simMean) {
  const double* obs = o.values.data();
  const double obsMean = o.mean;
  const std::size_t m = o.values.size();
  double simSquares = 0;
  double products = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const double v = s(k);
    simSquares += squaredDeviation(v, simMean);
    products += (obs[k] - obsMean) * (v - simMean);
  }
  return {simSquares, products};
}

// The sum of term(s_k, o_k) over the scored steps.
template <class Sim, class Term>
double sumOfTerms(const ObservedSeries& o, Sim s, Term term) {
  const double* obs = o.values.data();
  const std::size_t m = o.values.size();
  double sum = 0;
  for (std::size_t k = 0; k < m; ++k) {
    sum += term(s(k), obs[k]);
  }
  return sum;
}

// SSe.
template <class Sim>
double squaredErrors(const ObservedSeries& o, Sim s) {
  return sumOfTerms(
      o, s, [](double sim, double obs) { return squaredDeviation(sim, obs); });
}

// Se.
template <class Sim>
double errors(const ObservedSeries& o, Sim s) {
  return sumOfTerms(o, s, [](double sim, double obs) { return sim - obs; });
}

template <class Sim>
bool anyNegative(Sim s, std::size_t m) {
  bool negative = false;
  for (std::size_t k = 0; k < m; ++k) {
    negative |= s(k) < 0;
  }
  return negative;
}

// So, mo, SSo, so and the flags of values (at least one).
ObservedSeries describe(std::vector<double> values) {
  ObservedSeries o;
  o.values = std::move(values);
  const std::size_t m = o.values.size();
  const Tally t = tally(Contiguous{o.values.data()}, m);
  o.sum = t.sum;
  o.constant = t.constant;
  o.finite = allFinite(o.values.data(), m);
  o.mean = o.sum / static_cast<double>(m);
  for (std::size_t k = 0; k < m; ++k) {
    o.squares += squaredDeviation(o.values[k], o.mean);
  }
  o.spread = std::sqrt(o.squares / static_cast<double>(m));
  return o;
}

template <Flows T>
ObservedSeries transformedObserved(const ObservedSeries& plain,
                                   double epsilon) {
  std::vector<double> values(plain.values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    values[k] = transformFlow<T>(plain.values[k], epsilon);
  }
  return describe(std::move(values));
}

// --- The scores, as minimised values or why they are undefined ---

struct Outcome {
  double value;
  const char* reason;  // nullptr when defined
  bool defined() const { return reason == nullptr; }
};

Outcome undefined(const char* why) { return {notANumber, why}; }

Outcome checked(double value) {
  return std::isfinite(value) ? Outcome{value, nullptr}
                              : undefined(reason::outOfRange);
}

// SSe / SSo.
template <class Sim>
Outcome nseLoss(const ObservedSeries& o, Sim s) {
  if (o.constant) return undefined(reason::constantObservations);
  return checked(squaredErrors(o, s) / o.squares);
}

template <class Sim>
Outcome rootMeanSquareError(const ObservedSeries& o, Sim s) {
  const double m = static_cast<double>(o.values.size());
  return checked(std::sqrt(squaredErrors(o, s) / m));
}

template <class Sim>
Outcome percentBias(const ObservedSeries& o, Sim s) {
  if (o.sum == 0) return undefined(reason::zeroObservedMean);
  return checked(100 * errors(o, s) / o.sum);
}

// 2^-e with e even and x * 2^-e in [1, 4): x brought near 1 so that
// products of such values stay normal doubles.
int evenExponent(double x) {
  const int e = std::ilogb(x);
  return e - (e & 1);
}

// Sos / sqrt(SSo * SSs), with SSo and SSs (positive) scaled by even powers
// of two before their product, and Sos by the square root of that scale:
// each scaling is exact, so the quotient is the same double as the unscaled
// one wherever that product is normal, and stays defined and accurate far
// beyond (it overflows from flows of about 1e77 and loses digits from
// about 1e-80 unscaled).
Outcome correlation(double products, double obsSquares, double simSquares) {
  const bool usable = obsSquares > 0 && simSquares > 0 &&
                      std::isfinite(obsSquares) && std::isfinite(simSquares);
  if (!usable) return undefined(reason::outOfRange);
  const int eo = evenExponent(obsSquares);
  const int es = evenExponent(simSquares);
  const double squares =
      std::ldexp(obsSquares, -eo) * std::ldexp(simSquares, -es);
  return checked(std::ldexp(products, -(eo + es) / 2) / std::sqrt(squares));
}

struct KgeParts {
  Outcome r;
  Outcome alpha;
  Outcome beta;
  Outcome gamma;
};

// Two passes over the simulation: Ss (and whether it is constant), then
// SSs and Sos together.
template <class Sim>
KgeParts kgeParts(const ObservedSeries& o, Sim s) {
  const std::size_t count = o.values.size();
  const double m = static_cast<double>(count);
  const Tally t = tally(s, count);
  const double simMean = t.sum / m;
  const Deviations d = deviations(o, s, simMean);
  const double simSpread = std::sqrt(d.simSquares / m);

  KgeParts p;
  if (o.constant) {
    p.r = undefined(reason::constantObservations);
  } else if (t.constant) {
    p.r = undefined(reason::constantSimulation);
  } else {
    p.r = correlation(d.products, o.squares, d.simSquares);
  }
  p.alpha = o.constant ? undefined(reason::constantObservations)
                       : checked(simSpread / o.spread);
  p.beta = o.mean == 0 ? undefined(reason::zeroObservedMean)
                       : checked(simMean / o.mean);
  if (o.constant) {
    p.gamma = undefined(reason::constantObservations);
  } else if (o.mean == 0) {
    p.gamma = undefined(reason::zeroObservedMean);
  } else if (simMean == 0) {
    p.gamma = undefined(reason::zeroSimulatedMean);
  } else {
    p.gamma = checked((simSpread / simMean) / (o.spread / o.mean));
  }
  return p;
}

// sqrt((r - 1)^2 + (variability - 1)^2 + (beta - 1)^2), with variability
// alpha for KGE and gamma for KGE'.
Outcome kgeDistance(const Outcome& r, const Outcome& variability,
                    const Outcome& beta) {
  for (const Outcome* part : {&r, &variability, &beta}) {
    if (!part->defined()) return undefined(part->reason);
  }
  const double dr = r.value - 1;
  const double dv = variability.value - 1;
  const double db = beta.value - 1;
  return checked(std::sqrt(dr * dr + dv * dv + db * db));
}

// Why every score of a transform is undefined, or nullptr.
template <class Sim>
const char* transformObstacle(const ObservedSeries& transformed, Sim s) {
  if (!transformed.finite) return reason::transformNotFinite;
  if (anyNegative(s, transformed.values.size())) {
    return reason::negativeSimulation;
  }
  return nullptr;
}

// SSe / SSo of a transform of the flows (1 - its NSE).
template <Flows T, class Sim>
Outcome transformedNseLoss(const ObservedSeries& transformed, Sim s,
                           double epsilon) {
  if (const char* why = transformObstacle(transformed, s)) {
    return undefined(why);
  }
  return nseLoss(transformed, Transformed<T, Sim>{s, epsilon});
}

template <class Sim>
Outcome lossOf(Objective objective, const ObservedSeries& plain,
               const ObservedSeries& logFlows, double epsilon, Sim s) {
  switch (objective) {
    case Objective::nse:
      return nseLoss(plain, s);
    case Objective::kge: {
      const KgeParts p = kgeParts(plain, s);
      return kgeDistance(p.r, p.alpha, p.beta);
    }
    case Objective::kgePrime: {
      const KgeParts p = kgeParts(plain, s);
      return kgeDistance(p.r, p.gamma, p.beta);
    }
    case Objective::nseLog:
      return transformedNseLoss<Flows::log>(logFlows, s, epsilon);
    case Objective::rmse:
      return rootMeanSquareError(plain, s);
  }
  return undefined(reason::outOfRange);  // not reached
}

// --- Scores for the report ---

constexpr std::size_t statisticCount = 9;

// Every statistic of one series of flows, as its score reads, by Statistic.
using Statistics = std::array<Outcome, statisticCount>;

Outcome& at(Statistics& statistics, Statistic statistic) {
  return statistics[static_cast<std::size_t>(statistic)];
}

// 1 - loss: the NSE or KGE of a minimised value, to the bit as
// scoreFromObjective reads it.
Outcome oneMinus(const Outcome& loss) {
  return loss.defined() ? Outcome{1 - loss.value, nullptr} : loss;
}

// The statistics of flows that the score table has; PBIAS and RMSE, each a
// pass of its own, only where a report shows them.
template <class Sim>
Statistics statisticsOf(Flows flows, const ObservedSeries& o, Sim s) {
  const KgeParts p = kgeParts(o, s);
  Statistics statistics;
  statistics.fill(undefined(reason::outOfRange));
  at(statistics, Statistic::nse) = oneMinus(nseLoss(o, s));
  at(statistics, Statistic::kge) = oneMinus(kgeDistance(p.r, p.alpha, p.beta));
  at(statistics, Statistic::r) = p.r;
  at(statistics, Statistic::alpha) = p.alpha;
  at(statistics, Statistic::beta) = p.beta;
  at(statistics, Statistic::kgePrime) =
      oneMinus(kgeDistance(p.r, p.gamma, p.beta));
  at(statistics, Statistic::gamma) = p.gamma;
  if (scoreIndex(Statistic::pbias, flows)) {
    at(statistics, Statistic::pbias) = percentBias(o, s);
  }
  if (scoreIndex(Statistic::rmse, flows)) {
    at(statistics, Statistic::rmse) = rootMeanSquareError(o, s);
  }
  return statistics;
}

Score undefinedScore(const char* why) { return {false, notANumber, why}; }

Score scoreOf(const Outcome& outcome) {
  return outcome.defined() ? Score{true, outcome.value, ""}
                           : undefinedScore(outcome.reason);
}

// Sets the report's scores of flows (every score when all) with score(row).
template <class Give>
void putScores(ScoreReport& report, std::optional<Flows> flows, Give score) {
  const auto& table = scoreTable();
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (!flows || table[k].flows == *flows) report.scores[k] = score(table[k]);
  }
}

// The report's scores of flows F, from the observed series transformed
// alike (the plain one for the plain flows).
template <Flows F, class Sim>
void scoreFlows(ScoreReport& report, const ObservedSeries& transformed, Sim s,
                double epsilon) {
  if constexpr (F != Flows::plain) {
    if (const char* why = transformObstacle(transformed, s)) {
      putScores(report, F,
                [why](const ScoreRow&) { return undefinedScore(why); });
      return;
    }
  }
  Statistics statistics =
      statisticsOf(F, transformed, Transformed<F, Sim>{s, epsilon});
  putScores(report, F, [&statistics](const ScoreRow& row) {
    return scoreOf(at(statistics, row.statistic));
  });
}

}  // namespace

bool isObservation(double observed) {
  return observed >= 0 && observed <= std::numeric_limits<double>::max();
}

const Score& ScoreReport::score(Statistic statistic, Flows flows) const {
  const std::optional<std::size_t> k = scoreIndex(statistic, flows);
  if (!k) throw std::out_of_range("no such score in a report");
  return scores[*k];
}

std::vector<ReportRow> reportRows(const ScoreReport& report,
                                  ReportScope scope) {
  std::vector<ReportRow> rows;
  const auto& table = scoreTable();
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (scope == ReportScope::all || table[k].headline) {
      rows.push_back({&table[k], &report.scores[k]});
    }
  }
  return rows;
}

// --- Scorer ---

Scorer::Scorer(const double* observed, std::size_t n, Period period)
    : period_(period) {
  if (period.first > period.last) {
    throw std::invalid_argument(
        "scoring period: the first step " + std::to_string(period.first) +
        " is after the last step " + std::to_string(period.last));
  }
  if (period.last >= n) {
    throw std::invalid_argument(
        "scoring period: the last step " + std::to_string(period.last) +
        " is beyond the series of " + std::to_string(n) + " steps");
  }
  std::vector<double> present;
  for (std::size_t i = period.first; i <= period.last; ++i) {
    if (isObservation(observed[i])) {
      steps_.push_back(i);
      present.push_back(observed[i]);
    }
  }
  complete_ = present.size() == periodSteps();
  if (complete_) std::vector<std::size_t>().swap(steps_);
  if (present.empty()) {
    epsilon_ = notANumber;
    return;
  }
  plain_ = describe(std::move(present));
  epsilon_ = plain_.mean / 100;
  logFlows_ = transformedObserved<Flows::log>(plain_, epsilon_);
  squareRootFlows_ = transformedObserved<Flows::squareRoot>(plain_, epsilon_);
  inverseFlows_ = transformedObserved<Flows::inverse>(plain_, epsilon_);
}

template <class Work>
auto Scorer::withSimulated(const double* simulated, Work work) const {
  if (complete_) return work(Contiguous{simulated + period_.first});
  return work(Gathered{simulated, steps_.data()});
}

double Scorer::objectiveValue(Objective objective,
                              const double* simulated) const {
  if (presentObservations() == 0 ||
      !allFinite(simulated + period_.first, periodSteps())) {
    return infinity;
  }
  const Outcome loss = withSimulated(simulated, [&](auto s) {
    return lossOf(objective, plain_, logFlows_, epsilon_, s);
  });
  return loss.defined() ? loss.value : infinity;
}

ScoreReport Scorer::scores(const double* simulated) const {
  return scoresOf(simulated, {true, true, true, true});
}

ScoreReport Scorer::scoresOf(const double* simulated,
                             const std::array<bool, flowsCount>& flows) const {
  ScoreReport report;
  report.periodSteps = periodSteps();
  report.presentObservations = presentObservations();
  report.epsilon = epsilon_;
  report.simulationFinite = allFinite(simulated + period_.first, periodSteps());
  const char* why = !report.simulationFinite ? reason::simulationNotFinite
                    : report.presentObservations == 0 ? reason::noObservation
                                                      : nullptr;
  if (why != nullptr) {
    putScores(report, std::nullopt,
              [why](const ScoreRow&) { return undefinedScore(why); });
    return report;
  }
  const auto wanted = [&flows](Flows f) {
    return flows[static_cast<std::size_t>(f)];
  };
  withSimulated(simulated, [&](auto s) {
    if (wanted(Flows::plain)) {
      scoreFlows<Flows::plain>(report, plain_, s, epsilon_);
    }
    if (wanted(Flows::squareRoot)) {
      scoreFlows<Flows::squareRoot>(report, squareRootFlows_, s, epsilon_);
    }
    if (wanted(Flows::log)) {
      scoreFlows<Flows::log>(report, logFlows_, s, epsilon_);
    }
    if (wanted(Flows::inverse)) {
      scoreFlows<Flows::inverse>(report, inverseFlows_, s, epsilon_);
    }
  });
  return report;
}

void Scorer::values(const double* simulated,
                    const std::vector<std::size_t>& rows, double* out) const {
  std::array<bool, flowsCount> flows{};
  std::vector<std::optional<Objective>> objectives;
  for (std::size_t row : rows) {
    objectives.push_back(objectiveOf(scoreTable()[row]));
    if (!objectives.back()) {
      flows[static_cast<std::size_t>(scoreTable()[row].flows)] = true;
    }
  }
  std::optional<ScoreReport> report;
  if (flows != std::array<bool, flowsCount>{}) {
    report = scoresOf(simulated, flows);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!objectives[i]) {
      out[i] = report->scores[rows[i]].value;
      continue;
    }
    const double minimised = objectiveValue(*objectives[i], simulated);
    out[i] = minimised == infinity
                 ? notANumber
                 : scoreFromObjective(*objectives[i], minimised);
  }
}

}  // namespace fit
}  // namespace tamru
