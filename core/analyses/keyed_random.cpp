#include "core/analyses/keyed_random.h"

#include <cmath>

namespace tamru {
namespace fit {

namespace {
// 2^64 divided by the golden ratio, odd: SplitMix64's step.
constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ULL;
}  // namespace

std::uint64_t mixBits(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t partKey(std::uint64_t seed, std::uint64_t part) {
  return mixBits(mixBits(seed) ^ (part * golden));
}

std::uint64_t KeyedRandom::next() {
  state_ += golden;
  return mixBits(state_);
}

double KeyedRandom::uniform() {
  return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

std::size_t KeyedRandom::index(std::size_t count) {
  const std::uint64_t n = count;
  // The last draw below the largest multiple of n within 2^64:
  // 2^64 - 1 - (2^64 mod n).
  const std::uint64_t max = ~std::uint64_t{0};
  const std::uint64_t last = max - (max % n + 1) % n;
  for (;;) {
    const std::uint64_t x = next();
    if (x <= last) return static_cast<std::size_t>(x % n);
  }
}

double KeyedRandom::normal() {
  constexpr double twoPi = 6.283185307179586;
  const double radius = 1 - uniform();  // (0, 1]: its log is finite
  const double angle = uniform();
  return std::sqrt(-2 * std::log(radius)) * std::cos(twoPi * angle);
}

}  // namespace fit
}  // namespace tamru
