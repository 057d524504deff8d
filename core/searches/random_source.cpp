#include "core/searches/random_source.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace tamru {
namespace fit {

double RandomSource::uniform() {
  // The top 53 bits: every value has an exact double.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

double RandomSource::uniform(double low, double high) {
  // Rounding of low + u * (high - low) may step one unit past high.
  return std::min(high, low + uniform() * (high - low));
}

std::vector<double> RandomSource::uniform(const std::vector<double>& lower,
                                          const std::vector<double>& upper) {
  std::vector<double> point(lower.size());
  for (std::size_t j = 0; j < point.size(); ++j) {
    point[j] = uniform(lower[j], upper[j]);
  }
  return point;
}

double RandomSource::normal() {
  constexpr double twoPi = 6.283185307179586;
  const double radius = 1 - uniform();  // (0, 1]: its log is finite
  const double angle = uniform();
  return std::sqrt(-2 * std::log(radius)) * std::cos(twoPi * angle);
}

std::size_t RandomSource::index(std::size_t count) {
  // The modulo's bias, below count / 2^64, is far beyond any effect.
  return static_cast<std::size_t>(engine_() % count);
}

std::string RandomSource::state() const {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << engine_;
  return out.str();
}

void RandomSource::restore(const std::string& state) {
  std::istringstream in(state);
  in.imbue(std::locale::classic());
  std::mt19937_64 engine;
  in >> engine;
  if (in.fail() || !(in >> std::ws).eof()) {
    throw std::runtime_error("not a random generator state");
  }
  engine_ = engine;
}

}  // namespace fit
}  // namespace tamru
