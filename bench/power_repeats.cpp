// How often a power of the model repeats, bit for bit, the arguments of the
// previous power at the same place in a step, on a long forcing file, and
// how many powers a step still computes once those repeats are reused.
//
// Linked with --wrap=pow, with the lane powers off: every power the model's
// stages compute is a pow call and comes through __wrap_pow below, which
// tells the call sites apart by their exponent (each site raises to its own
// expression of the curve exponents, and the parameters must keep those
// apart). The rain step's free-water ordinate and the dry step's runoff
// share are two sites at one place of the step, and share its memo.
//
// Usage: power_repeats FORCING_FILE PARAMETER_FILE

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "lanes/library_power.h"
#include "model/model_run.h"
#include "model/runoff_generation.h"
#include "model/runoff_separation.h"

extern "C" double __real_pow(double base, double exponent);

namespace {

using tamru::library_power::bitsOf;

struct Site {
  const char* name;
  std::size_t place;
  double exponent;
  std::uint64_t calls = 0;
  std::uint64_t repeats = 0;  // same arguments as the place's previous call
};

constexpr std::size_t siteCount = 5;
using Sites = std::array<Site, siteCount>;

// The five places the model raises to a power, by the exponent each uses.
Sites sitesFor(const tamru::Parameters& par) {
  const double b = par[5];   // tension-water curve exponent
  const double ex = par[9];  // free-water curve exponent
  using namespace tamru;
  Sites sites = {{{"generation: tension ordinate ^ 1/(1+b)",
                   tensionOrdinatePower, 1 / (1 + b)},
                  {"generation: unfilled tension ^ (b+1)", unfilledTensionPower,
                   b + 1},
                  {"rain step: free-water ordinate ^ 1/(1+ex)",
                   freeWaterOrdinateOrSharePower, 1 / (1 + ex)},
                  {"rain step: unfilled free water ^ (1+ex)",
                   unfilledFreeWaterPower, 1 + ex},
                  {"dry step: runoff share ^ b/(1+b)",
                   freeWaterOrdinateOrSharePower, b / (1 + b)}}};
  for (std::size_t i = 0; i < siteCount; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (bitsOf(sites[i].exponent) == bitsOf(sites[j].exponent)) {
        bench::die(
            "power_repeats: two call sites share an exponent; choose other "
            "curve exponents");
      }
    }
  }
  return sites;
}

Sites* counting = nullptr;

// The arguments of the last call at each place of the step.
struct LastCall {
  bool called = false;
  std::uint64_t base = 0;
  std::uint64_t exponent = 0;
};
std::array<LastCall, tamru::powerPlaces> lastCalls;

void count(double base, double exponent) {
  for (Site& site : *counting) {
    if (bitsOf(site.exponent) == bitsOf(exponent)) {
      LastCall& last = lastCalls[site.place];
      ++site.calls;
      site.repeats += last.called && last.base == bitsOf(base) &&
                              last.exponent == bitsOf(exponent)
                          ? 1
                          : 0;
      last = {true, bitsOf(base), bitsOf(exponent)};
      return;
    }
  }
  bench::die("power_repeats: a power with an exponent of no known call site");
}

// Every call the stages make at each site: the stages run on a state whose
// remembered powers are forgotten before every step, so each call reaches
// pow. The carry from step to step is that of ModelRun::advance; routing
// raises no power and is left out.
Sites countCalls(const tamru::Forcing& forcing, const tamru::Parameters& par) {
  Sites sites = sitesFor(par);
  lastCalls = {};
  counting = &sites;
  tamru::ModelState state;
  state.setParameters(0, par);
  tamru::deriveInitialState(state);
  for (std::size_t i = 0; i < forcing.steps(); ++i) {
    state.powers = {};
    state.P = forcing.P[i];
    state.E0 = forcing.E0[i];
    tamru::generateRunoff(state);
    tamru::separateRunoff(state);
    state.W = state.nextW;
    state.S = state.nextS;
  }
  counting = nullptr;
  return sites;
}

// The powers a real run still computes, repeats reused.
Sites countComputed(const tamru::Forcing& forcing,
                    const tamru::Parameters& par) {
  Sites sites = sitesFor(par);
  lastCalls = {};
  counting = &sites;
  tamru::ModelRun run(par);
  for (std::size_t i = 0; i < forcing.steps(); ++i) {
    run.advance(forcing.P[i], forcing.E0[i]);
  }
  counting = nullptr;
  return sites;
}

double perStep(std::uint64_t count, std::size_t steps) {
  return static_cast<double>(count) / static_cast<double>(steps);
}

double percent(std::uint64_t part, std::uint64_t whole) {
  return whole ? 100.0 * static_cast<double>(part) / whole : 0.0;
}

void printRow(const char* name, std::uint64_t calls, std::uint64_t repeats,
              std::uint64_t computed, std::size_t steps) {
  std::printf("  %-42s %9.3f %13.1f%% %9.3f\n", name, perStep(calls, steps),
              percent(repeats, calls), perStep(computed, steps));
}

}  // namespace

extern "C" double __wrap_pow(double base, double exponent) {
  if (counting) {
    count(base, exponent);
  }
  return __real_pow(base, exponent);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FORCING_FILE PARAMETER_FILE\n", argv[0]);
    return 2;
  }
  const tamru::Forcing forcing = bench::readForcing(argv[1]);
  const tamru::Parameters par = bench::readParameters(argv[2]);
  const std::size_t n = forcing.steps();
  tamru::lanePowersOn = false;
  const Sites calls = countCalls(forcing, par);
  const Sites computed = countComputed(forcing, par);

  std::printf("powers of the model on %zu steps (%s)\n", n, argv[1]);
  std::printf("  %-42s %9s %14s %9s\n", "call site", "calls", "same as last",
              "computed");
  std::printf("  %-42s %9s %14s %9s\n", "", "per step", "at its place",
              "per step");
  std::uint64_t allCalls = 0;
  std::uint64_t allRepeats = 0;
  std::uint64_t allComputed = 0;
  bool consistent = true;
  for (std::size_t k = 0; k < siteCount; ++k) {
    printRow(calls[k].name, calls[k].calls, calls[k].repeats, computed[k].calls,
             n);
    allCalls += calls[k].calls;
    allRepeats += calls[k].repeats;
    allComputed += computed[k].calls;
    consistent =
        consistent && computed[k].calls == calls[k].calls - calls[k].repeats;
  }
  printRow("all sites", allCalls, allRepeats, allComputed, n);
  // Every repeat, and nothing else, is reused.
  if (!consistent) {
    std::printf("  the powers computed are not the calls less the repeats\n");
    return 1;
  }
  return 0;
}
