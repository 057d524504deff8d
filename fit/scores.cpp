#include "fit/scores.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

// --- Objective names ---

struct NamedObjective {
  Objective objective;
  const char* name;
};

constexpr NamedObjective objectiveNames[] = {
    {Objective::nse, "nse"},
    {Objective::kge, "kge"},
    {Objective::kgePrime, "kge-prime"},
    {Objective::logNse, "log-nse"},
    {Objective::rmse, "rmse"},
};

// --- Which steps are scored ---

// Negative, NaN and infinite observations are missing.
bool isPresent(double observed) {
  return observed >= 0 && observed <= std::numeric_limits<double>::max();
}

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

enum class Transform { squareRoot, log, inverse };

// The one definition of each transform, for observations and simulations.
template <Transform T>
double transformFlow(double q, double epsilon) {
  if constexpr (T == Transform::squareRoot) {
    return std::sqrt(q);
  } else if constexpr (T == Transform::log) {
    return std::log(q + epsilon);
  } else {
    return 1 / (q + epsilon);
  }
}

template <Transform T, class Sim>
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

template <Transform T>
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
    // Finite only when both sums are; an overflowed sum would make r 0.
    const double squares = o.squares * d.simSquares;
    p.r = std::isfinite(squares) ? checked(d.products / std::sqrt(squares))
                                 : undefined(reason::outOfRange);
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
template <Transform T, class Sim>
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
    case Objective::logNse:
      return transformedNseLoss<Transform::log>(logFlows, s, epsilon);
    case Objective::rmse:
      return rootMeanSquareError(plain, s);
  }
  return undefined(reason::outOfRange);  // not reached
}

// --- Scores for the report ---

Score undefinedScore(const char* why) { return {false, notANumber, why}; }

// A value read as it is.
Score scoreOf(const Outcome& outcome) {
  return outcome.defined() ? Score{true, outcome.value, ""}
                           : undefinedScore(outcome.reason);
}

// A minimised value read as the objective's score.
Score scoreOf(Objective objective, const Outcome& loss) {
  return loss.defined()
             ? Score{true, scoreFromObjective(objective, loss.value), ""}
             : undefinedScore(loss.reason);
}

KgeScores kgeScores(const KgeParts& p) {
  KgeScores k;
  k.kge = scoreOf(Objective::kge, kgeDistance(p.r, p.alpha, p.beta));
  k.kgePrime = scoreOf(Objective::kgePrime, kgeDistance(p.r, p.gamma, p.beta));
  k.r = scoreOf(p.r);
  k.alpha = scoreOf(p.alpha);
  k.beta = scoreOf(p.beta);
  k.gamma = scoreOf(p.gamma);
  return k;
}

template <class Work>
void forEachScore(KgeScores& k, Work work) {
  for (Score* score :
       {&k.kge, &k.kgePrime, &k.r, &k.alpha, &k.beta, &k.gamma}) {
    work(*score);
  }
}

template <class Work>
void forEachScore(TransformedScores& t, Work work) {
  work(t.nse);
  forEachScore(t.kge, work);
}

void setEveryScore(ScoreReport& report, const Score& score) {
  const auto set = [&score](Score& s) { s = score; };
  set(report.nse);
  forEachScore(report.kge, set);
  set(report.pbias);
  set(report.rmse);
  forEachScore(report.sqrtFlows, set);
  forEachScore(report.logFlows, set);
  forEachScore(report.inverseFlows, set);
}

template <Transform T, class Sim>
TransformedScores transformedScores(const ObservedSeries& transformed, Sim s,
                                    double epsilon) {
  TransformedScores scores;
  if (const char* why = transformObstacle(transformed, s)) {
    forEachScore(scores, [why](Score& score) { score = undefinedScore(why); });
    return scores;
  }
  const Transformed<T, Sim> t{s, epsilon};
  scores.nse = scoreOf(Objective::nse, nseLoss(transformed, t));
  scores.kge = kgeScores(kgeParts(transformed, t));
  return scores;
}

}  // namespace

// --- Objectives ---

const char* objectiveName(Objective objective) {
  for (const NamedObjective& n : objectiveNames) {
    if (n.objective == objective) return n.name;
  }
  return "";
}

std::optional<Objective> parseObjective(const std::string& name) {
  for (const NamedObjective& n : objectiveNames) {
    if (name == n.name) return n.objective;
  }
  return std::nullopt;
}

const std::vector<Objective>& allObjectives() {
  static const std::vector<Objective> all = [] {
    std::vector<Objective> list;
    for (const NamedObjective& n : objectiveNames) list.push_back(n.objective);
    return list;
  }();
  return all;
}

double scoreFromObjective(Objective objective, double minimised) {
  return objective == Objective::rmse ? minimised : 1 - minimised;
}

// --- Names of the scores ---

namespace {

void addKge(std::vector<NamedScore>& rows, const std::string& suffix,
            const KgeScores& kge) {
  rows.push_back({"KGE" + suffix, &kge.kge});
  rows.push_back({"KGE'" + suffix, &kge.kgePrime});
  rows.push_back({"r" + suffix, &kge.r});
  rows.push_back({"alpha" + suffix, &kge.alpha});
  rows.push_back({"gamma" + suffix, &kge.gamma});
  rows.push_back({"beta" + suffix, &kge.beta});
}

}  // namespace

std::vector<NamedScore> reportRows(const ScoreReport& report) {
  std::vector<NamedScore> rows = {{"NSE", &report.nse}};
  addKge(rows, "", report.kge);
  rows.push_back({"PBIAS", &report.pbias});
  rows.push_back({"RMSE", &report.rmse});
  const std::pair<const char*, const TransformedScores*> transforms[] = {
      {" sqrt", &report.sqrtFlows},
      {" log", &report.logFlows},
      {" inverse", &report.inverseFlows}};
  for (const auto& [suffix, scores] : transforms) {
    rows.push_back({std::string("NSE") + suffix, &scores->nse});
    addKge(rows, suffix, scores->kge);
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
    if (isPresent(observed[i])) {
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
  logFlows_ = transformedObserved<Transform::log>(plain_, epsilon_);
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
  ScoreReport report;
  report.periodSteps = periodSteps();
  report.presentObservations = presentObservations();
  report.epsilon = epsilon_;
  report.simulationFinite = allFinite(simulated + period_.first, periodSteps());
  if (!report.simulationFinite) {
    setEveryScore(report, undefinedScore(reason::simulationNotFinite));
    return report;
  }
  if (report.presentObservations == 0) {
    setEveryScore(report, undefinedScore(reason::noObservation));
    return report;
  }
  withSimulated(simulated, [&](auto s) {
    report.nse = scoreOf(Objective::nse, nseLoss(plain_, s));
    report.kge = kgeScores(kgeParts(plain_, s));
    report.pbias = scoreOf(percentBias(plain_, s));
    report.rmse = scoreOf(Objective::rmse, rootMeanSquareError(plain_, s));
    report.sqrtFlows = transformedScores<Transform::squareRoot>(
        transformedObserved<Transform::squareRoot>(plain_, epsilon_), s,
        epsilon_);
    report.logFlows = transformedScores<Transform::log>(logFlows_, s, epsilon_);
    report.inverseFlows = transformedScores<Transform::inverse>(
        transformedObserved<Transform::inverse>(plain_, epsilon_), s, epsilon_);
  });
  return report;
}

}  // namespace fit
}  // namespace tamru
