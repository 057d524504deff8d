#include "lanes/library_power.h"

namespace tamru {

namespace {

// A base in every interval of the logarithm's table (in the octaves below
// and above 1) and in every position within it, with exponents from tiny to
// large and both signs, as the model's curves use them and beyond.
bool agreesOnSample() {
  constexpr std::size_t lanes = 8;
  const double exponents[lanes] = {0x1p-40, 0.0123, 0.37, 1 / 1.3,
                                   1.3,     2.0,    -0.61, 17.25};
  std::uint64_t state = 0x9e3779b97f4a7c15;
  for (std::uint64_t interval = 0; interval < 128; ++interval) {
    for (std::uint64_t octave = 0x3f0; octave < 0x400; octave += 3) {
      double base[lanes];
      double result[lanes];
      std::int64_t covered[lanes];
      for (std::size_t k = 0; k < lanes; ++k) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t mantissa =
            (interval << 45) | ((state >> 19) & ((1ull << 45) - 1));
        base[k] = library_power::fromBits((octave << 52) | mantissa);
      }
      lanePowers<lanes>(base, exponents, result, covered);
      for (std::size_t k = 0; k < lanes; ++k) {
        const double expected = std::pow(base[k], exponents[k]);
        if (covered[k] && library_power::bitsOf(result[k]) !=
                              library_power::bitsOf(expected)) {
          return false;
        }
      }
    }
  }
  return true;
}

bool processorHasFmaAndAvx2() {
#if TAMRU_X86_64
  return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2");
#else
  // Checked on x86-64 only: elsewhere every power is std::pow's.
  return false;
#endif
}

}  // namespace

const bool lanePowersMatchLibrary =
    processorHasFmaAndAvx2() && agreesOnSample();

bool lanePowersOn = lanePowersMatchLibrary;

}  // namespace tamru
