#pragma once
// The runs of a Sobol' analysis by Saltelli's scheme (A. Saltelli,
// "Making best use of model evaluations to compute sensitivity indices",
// Computer Physics Communications 145 (2002) 280-297): N points of a
// scrambled Sobol' sequence in 2k dimensions give two N x k matrices, A
// (the first k coordinates) and B (the last k); AB_i is A with its column i
// taken from B, and, for second-order indices, BA_i is B with its column i
// taken from A. The runs are the blocks A, B, AB_1..AB_k[, BA_1..BA_k] in
// that order, N rows each: N (k + 2) runs, or N (2k + 2).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamru {
namespace fit {

class SaltelliDesign {
 public:
  // samples N (a power of two, so the points are a whole net), factors k
  // (1 to 32, 2k dimensions of the sequence). Throws std::invalid_argument.
  SaltelliDesign(std::size_t samples, std::size_t factors, bool secondOrder,
                 std::uint64_t seed);

  std::size_t samples() const { return samples_; }
  std::size_t factors() const { return factors_; }
  bool secondOrder() const { return secondOrder_; }
  std::size_t blocks() const { return factors_ * (secondOrder_ ? 2 : 1) + 2; }
  std::size_t runs() const { return blocks() * samples_; }

  // The point of run `run` in the unit cube, out[0..factors()).
  void point(std::size_t run, double* out) const;

  // The block of AB_i and BA_i.
  static constexpr std::size_t blockA = 0;
  static constexpr std::size_t blockB = 1;
  std::size_t blockAB(std::size_t i) const { return 2 + i; }
  std::size_t blockBA(std::size_t i) const { return 2 + factors_ + i; }

 private:
  std::size_t samples_;
  std::size_t factors_;
  bool secondOrder_;
  // The N points of the sequence, 2k coordinates each.
  std::vector<double> base_;
};

// Whether n is a power of two (1 included).
bool isPowerOfTwo(std::uint64_t n);

}  // namespace fit
}  // namespace tamru
