#include "core/analyses/chain_diagnostics.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tamru {
namespace fit {

namespace {

// The chains split in halves: sequence 2c is the first half of chain c,
// 2c + 1 its second.
struct Sequences {
  const std::vector<double>& values;
  std::size_t draws;   // of a chain
  std::size_t count;   // m
  std::size_t length;  // h

  Sequences(const std::vector<double>& values, std::size_t chains,
            std::size_t draws)
      : values(values), draws(draws), count(2 * chains), length(draws / 2) {
    if (chains < 2 || draws < 4 || values.size() != chains * draws) {
      throw std::invalid_argument(
          "chain diagnostics need 2 chains of 4 draws or more");
    }
  }

  double at(std::size_t j, std::size_t i) const {
    const std::size_t chain = j / 2;
    const std::size_t first = j % 2 == 0 ? 0 : draws - length;
    return values[chain * draws + first + i];
  }

  double mean(std::size_t j) const {
    double sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += at(j, i);
    return sum / static_cast<double>(length);
  }
};

struct Variances {
  double within;    // W
  double pooled;    // var+
};

Variances variancesOf(const Sequences& s) {
  const double h = static_cast<double>(s.length);
  const double m = static_cast<double>(s.count);
  std::vector<double> means(s.count);
  double grand = 0;
  for (std::size_t j = 0; j < s.count; ++j) {
    means[j] = s.mean(j);
    grand += means[j];
  }
  grand /= m;
  double between = 0;
  double within = 0;
  for (std::size_t j = 0; j < s.count; ++j) {
    between += (means[j] - grand) * (means[j] - grand);
    double squares = 0;
    for (std::size_t i = 0; i < s.length; ++i) {
      squares += (s.at(j, i) - means[j]) * (s.at(j, i) - means[j]);
    }
    within += squares / (h - 1);
  }
  between = h / (m - 1) * between;
  within = within / m;
  return {within, (h - 1) / h * within + between / h};
}

double autocorrelation(const Sequences& s, std::size_t lag, double pooled) {
  double sum = 0;
  for (std::size_t j = 0; j < s.count; ++j) {
    for (std::size_t i = lag; i < s.length; ++i) {
      const double step = s.at(j, i) - s.at(j, i - lag);
      sum += step * step;
    }
  }
  const double variogram =
      sum / (static_cast<double>(s.count) *
             static_cast<double>(s.length - lag));
  return 1 - variogram / (2 * pooled);
}

}  // namespace

double splitRhat(const std::vector<double>& values, std::size_t chains,
                 std::size_t draws) {
  const Variances v = variancesOf(Sequences(values, chains, draws));
  if (v.within == 0) return std::numeric_limits<double>::quiet_NaN();
  return std::sqrt(v.pooled / v.within);
}

double effectiveSampleSize(const std::vector<double>& values,
                           std::size_t chains, std::size_t draws) {
  const Sequences s(values, chains, draws);
  const Variances v = variancesOf(s);
  if (v.within == 0) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  for (std::size_t t = 1; t < s.length; t += 2) {
    sum += autocorrelation(s, t, v.pooled);
    if (t + 2 >= s.length) break;
    const double next = autocorrelation(s, t + 1, v.pooled) +
                        autocorrelation(s, t + 2, v.pooled);
    if (next < 0) break;
    sum += autocorrelation(s, t + 1, v.pooled);
  }
  return static_cast<double>(s.count) * static_cast<double>(s.length) /
         (1 + 2 * sum);
}

}  // namespace fit
}  // namespace tamru
