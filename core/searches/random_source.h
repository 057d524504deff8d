#pragma once
// Random numbers for the search methods: one std::mt19937_64 turned into
// uniform and normal numbers by formulas of our own. The standard
// distributions may differ between libraries, and the normal one keeps a
// spare number that a checkpoint would have to carry; here the engine's
// state is the whole state, and a sequence depends only on the seed.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tamru {
namespace fit {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed) : engine_(seed) {}

  // In [0, 1): a multiple of 2^-53.
  double uniform();
  // In [low, high]; low itself when low == high.
  double uniform(double low, double high);
  // A point of the box [lower, upper], drawn dimension by dimension.
  std::vector<double> uniform(const std::vector<double>& lower,
                              const std::vector<double>& upper);
  // Standard normal, by Box-Muller from two uniforms (the pair's second
  // number is not kept).
  double normal();
  // In [0, count), count > 0.
  std::size_t index(std::size_t count);

  // For a library that takes a seed of its own.
  std::mt19937_64& engine() { return engine_; }

  // The engine's state as one line of decimal numbers, and back; restore
  // throws std::runtime_error for a line that is not such a state.
  std::string state() const;
  void restore(const std::string& state);

 private:
  std::mt19937_64 engine_;
};

}  // namespace fit
}  // namespace tamru
