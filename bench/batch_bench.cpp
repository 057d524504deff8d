// Speed of many parameter sets run side by side in one thread, against one
// set at a time: the cost of a model step by the number of lanes a batch
// advances together (to choose batchLanes), and the limit the powers set:
// the powers a step computes (linked with --wrap=pow, every pow call is
// counted, with the lane powers off) times the time of a power on the
// vector units (or of an independent pow call where they are not used).
// Not a test: it prints its figures, in CPU time of the one thread (the
// machine may be shared).
//
// Usage: batch_bench PARAMETER_FILE FORCING_FILE

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "core/searches/bounds.h"
#include "model/model_batch.h"
#include "model/model_run.h"

extern "C" double __real_pow(double base, double exponent);

namespace {

std::size_t powCalls = 0;

}  // namespace

extern "C" double __wrap_pow(double base, double exponent) {
  ++powCalls;
  return __real_pow(base, exponent);
}

namespace {

using bench::cpuTimed;

constexpr std::size_t setCount = 96;  // a multiple of every lane count tried
constexpr int repetitions = 5;
constexpr double singleRunGoal = 30;  // ns a step of runModel

// Random parameter sets within the default bounds, the first the file's.
std::vector<tamru::Parameters> randomSets(const tamru::Parameters& first,
                                          std::size_t count) {
  std::mt19937_64 generator(1);
  std::uniform_real_distribution<double> uniform;
  std::vector<tamru::Parameters> sets(count, first);
  for (std::size_t s = 1; s < count; ++s) {
    for (std::size_t k = 0; k < tamru::parameterCount; ++k) {
      const tamru::fit::Range range = tamru::fit::defaultBounds()[k];
      sets[s][k] = range.lower + uniform(generator) * (range.upper - range.lower);
    }
  }
  return sets;
}

// Nanoseconds a run-step when every set goes through batches of `lanes`
// sets (lanes 0: runModel, one set at a time).
double nsPerRunStep(const std::vector<tamru::Parameters>& sets,
                    const tamru::Forcing& forcing, std::size_t lanes) {
  const std::size_t n = forcing.steps();
  std::vector<double> discharge(lanes == 0 ? n : lanes);
  const double seconds = bench::bestOf(repetitions, [&] {
    return cpuTimed([&] {
      if (lanes == 0) {
        tamru::ModelSeries out;
        out.discharge = discharge.data();
        for (const tamru::Parameters& par : sets) {
          tamru::runModel(par, forcing.P.data(), forcing.E0.data(), n, out);
        }
        return;
      }
      for (std::size_t first = 0; first < sets.size(); first += lanes) {
        tamru::ModelBatch batch(sets.data() + first, lanes);
        for (std::size_t i = 0; i < n; ++i) {
          batch.advance(forcing.P[i], forcing.E0[i], discharge.data());
        }
      }
    });
  });
  return seconds * 1e9 / (static_cast<double>(n) * sets.size());
}

constexpr std::size_t powerCalls = 2000000;

// Bases and exponents like the model's curve powers, for timing a power.
struct PowerArguments {
  std::vector<double> bases, exponents;
};

PowerArguments powerArguments() {
  PowerArguments arguments{std::vector<double>(powerCalls),
                           std::vector<double>(powerCalls)};
  std::mt19937_64 generator(2);
  std::uniform_real_distribution<double> uniform(0.05, 0.95);
  for (std::size_t k = 0; k < powerCalls; ++k) {
    arguments.bases[k] = uniform(generator);
    arguments.exponents[k] = 1 / (1 + 2 * uniform(generator));
  }
  return arguments;
}

// Nanoseconds a std::pow call takes when each argument depends on the
// previous result (latency) and when the calls are independent
// (throughput), over powerArguments.
double measurePower() {
  constexpr std::size_t calls = powerCalls;
  const auto [bases, exponents] = powerArguments();
  std::vector<double> results(calls);
  double chained = 0;
  const double latency = bench::bestOf(repetitions, [&] {
    return cpuTimed([&] {
      double carry = 0;
      for (std::size_t k = 0; k < calls; ++k) {
        // carry is 0 or tiny: the base keeps its value, not its timing.
        carry = std::pow(bases[k] + carry * 1e-300, exponents[k]) * 0;
      }
      chained = carry;
    });
  });
  const double throughput = bench::bestOf(repetitions, [&] {
    return cpuTimed([&] {
      for (std::size_t k = 0; k < calls; ++k) {
        results[k] = std::pow(bases[k], exponents[k]);
      }
    });
  });
  std::printf("std::pow: %.1f ns a call chained, %.1f ns independent%s\n",
              latency * 1e9 / calls, throughput * 1e9 / calls,
              chained == 0 && results[0] > 0 ? "" : " (?)");
  return throughput * 1e9 / calls;
}

// The lane powers over blocks of 16 lanes, compiled as the model's step is.
TAMRU_FOR_EACH_VECTOR_UNIT void
lanePowerBlocks(const double* bases, const double* exponents, double* results,
                std::int64_t* covered, std::size_t calls) {
  for (std::size_t k = 0; k + 16 <= calls; k += 16) {
    tamru::lanePowers<16>(bases + k, exponents + k, results + k, covered + k);
  }
}

// Nanoseconds a power takes on the vector units, 16 lanes at a time, over
// powerArguments; the model's phases compute them so.
double measureLanePower() {
  constexpr std::size_t calls = powerCalls;
  const auto [bases, exponents] = powerArguments();
  std::vector<double> results(calls);
  std::vector<std::int64_t> covered(calls);
  const double seconds = bench::bestOf(repetitions, [&] {
    return cpuTimed([&] {
      lanePowerBlocks(bases.data(), exponents.data(), results.data(),
                      covered.data(), calls);
    });
  });
  std::printf("lane powers: %.1f ns a power, 16 lanes at a time%s\n",
              seconds * 1e9 / calls,
              tamru::lanePowersMatchLibrary ? ""
                                            : " (not used here: they do not "
                                              "match this C library)");
  return seconds * 1e9 / calls;
}

// Powers computed (not found in a memo) a run-step, over every set, each a
// std::pow call with the lane powers off.
double powersPerRunStep(const std::vector<tamru::Parameters>& sets,
                        const tamru::Forcing& forcing) {
  const std::size_t n = forcing.steps();
  std::vector<double> discharge(n);
  tamru::ModelSeries out;
  out.discharge = discharge.data();
  const std::size_t before = powCalls;
  tamru::lanePowersOn = false;
  for (const tamru::Parameters& par : sets) {
    tamru::runModel(par, forcing.P.data(), forcing.E0.data(), n, out);
  }
  tamru::lanePowersOn = tamru::lanePowersMatchLibrary;
  return static_cast<double>(powCalls - before) /
         (static_cast<double>(n) * sets.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    bench::die("usage: batch_bench PARAMETER_FILE FORCING_FILE");
  }
  const tamru::Parameters par = bench::readParameters(argv[1]);
  const tamru::Forcing forcing = bench::readForcing(argv[2]);
  const std::vector<tamru::Parameters> sets = randomSets(par, setCount);
  std::printf("%zu parameter sets (the file's and random ones within the "
              "default bounds), %zu steps, one thread\n",
              sets.size(), forcing.steps());
  const double powNs = measurePower();
  const double lanePowNs = measureLanePower();
  const double powers = powersPerRunStep(sets, forcing);
  const double single = nsPerRunStep(sets, forcing, 0);
  std::printf("  one set at a time (runModel): %6.1f ns a run-step "
              "(goal <= %.0f ns: %s)\n",
              single, singleRunGoal,
              single <= singleRunGoal ? "goal met" : "goal MISSED");
  double best = single;
  for (const std::size_t lanes : {1, 2, 4, 6, 8, 12, 16, 24, 32}) {
    const double ns = nsPerRunStep(sets, forcing, lanes);
    best = std::min(best, ns);
    std::printf("  %2zu lanes%s: %6.1f ns a run-step, %.2fx\n", lanes,
                lanes == tamru::batchLanes ? " (batchLanes)" : "             ",
                ns, single / ns);
  }
  // A block computes every lane's power at a place as soon as one lane has
  // new arguments there: between the powers a single run computes and one
  // at each of the four places.
  const double powerNs = tamru::lanePowersMatchLibrary ? lanePowNs : powNs;
  std::printf(
      "limit of the powers: %.2f to 4 powers computed a run-step x %.1f ns "
      "= %.1f to %.1f ns; the best batch takes %.1f ns, %.1f to %.1f ns of "
      "it the rest of the step\n",
      powers, powerNs, powers * powerNs, 4 * powerNs, best,
      best - 4 * powerNs, best - powers * powerNs);
  return single <= singleRunGoal ? 0 : 1;
}
