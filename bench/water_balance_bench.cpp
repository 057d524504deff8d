// Speed of the water balance (what tamru-fit score and a calibration's
// report add up over their periods) beside the run alone (runModel), on
// each forcing file: one period after a warm-up of half the record, as
// tamru-fit score takes by default, and that period with a validation
// period over the whole record, without snow and with the snow routine in
// a synthetic air temperature (a yearly and a daily swing around 3 °C).
// Not a test: it prints its figures, in CPU time of the one thread, best
// of 5 (the machine may be shared).
//
// Usage: water_balance_bench PARAMETER_FILE FORCING_FILE...

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "core/jobs/water_balance.h"
#include "model/model_run.h"

namespace {

using bench::cpuTimed;

constexpr int repetitions = 5;
constexpr tamru::SnowParameters benchSnow = {-0.5, 1, 1.1, 3, 0.2, 0.05, 0.1};

std::vector<double> syntheticAirTemperature(std::size_t n) {
  constexpr double twoPi = 6.283185307179586;
  std::vector<double> T(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double hour = static_cast<double>(i);
    T[i] = 3 + 10 * std::sin(twoPi * hour / (24 * 365)) +
           4 * std::sin(twoPi * hour / 24);
  }
  return T;
}

// Nanoseconds a step of record that run takes, best of repetitions.
template <typename Run>
double nsPerStep(std::size_t steps, Run&& run) {
  const double seconds =
      bench::bestOf(repetitions, [&] { return cpuTimed(run); });
  return seconds * 1e9 / static_cast<double>(steps);
}

void measure(const tamru::Parameters& par, const tamru::Forcing& forcing) {
  const std::size_t n = forcing.steps();
  const std::vector<double> T = syntheticAirTemperature(n);
  const std::vector<tamru::fit::Period> scored = {{n / 2, n - 1}};
  const std::vector<tamru::fit::Period> validated = {{n / 2, n - 1},
                                                     {0, n - 1}};
  std::vector<double> discharge(n);
  tamru::ModelSeries out;
  out.discharge = discharge.data();
  std::printf("%zu steps:\n", n);
  for (const bool snow : {false, true}) {
    tamru::fit::Record record{forcing.P.data(), forcing.E0.data(),
                              forcing.observed.data(), n};
    if (snow) record.air = tamru::AirTemperature{T.data(), nullptr};
    const double alone = nsPerStep(n, [&] {
      if (snow) {
        tamru::runModel(par, tamru::SnowRun{benchSnow, record.air},
                        record.P, record.E0, n, out);
      } else {
        tamru::runModel(par, record.P, record.E0, n, out);
      }
    });
    double balanced[2];
    for (int p = 0; p < 2; ++p) {
      balanced[p] = nsPerStep(n, [&] {
        tamru::fit::runWithBalances(par, record, tamru::builtInCatchment(),
                                    p == 0 ? scored : validated, benchSnow);
      });
    }
    std::printf("  %-12s runModel %6.1f ns a step; water balance of 1 "
                "period %6.1f, of 2 periods %6.1f ns a step\n",
                snow ? "with snow:" : "without snow:", alone, balanced[0],
                balanced[1]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    bench::die("usage: water_balance_bench PARAMETER_FILE FORCING_FILE...");
  }
  const tamru::Parameters par = bench::readParameters(argv[1]);
  for (int k = 2; k < argc; ++k) {
    const tamru::Forcing forcing = bench::readForcing(argv[k]);
    if (forcing.observed.size() != forcing.steps()) {
      bench::die(std::string(argv[k]) + ": the water balance needs the "
                 "observed discharge of every step");
    }
    measure(par, forcing);
  }
}
