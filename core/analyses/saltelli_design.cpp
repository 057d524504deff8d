#include "core/analyses/saltelli_design.h"

#include <stdexcept>
#include <string>

#include "core/analyses/sobol_sequence.h"

namespace tamru {
namespace fit {

bool isPowerOfTwo(std::uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

SaltelliDesign::SaltelliDesign(std::size_t samples, std::size_t factors,
                               bool secondOrder, std::uint64_t seed)
    : samples_(samples), factors_(factors), secondOrder_(secondOrder) {
  if (!isPowerOfTwo(samples)) {
    throw std::invalid_argument("the samples of a Saltelli design are a "
                                "power of two, not " +
                                std::to_string(samples));
  }
  const ScrambledSobol sequence(2 * factors, seed);
  base_.resize(samples * 2 * factors);
  for (std::size_t row = 0; row < samples; ++row) {
    sequence.point(row, base_.data() + row * 2 * factors);
  }
}

void SaltelliDesign::point(std::size_t run, double* out) const {
  const std::size_t block = run / samples_;
  const double* a = base_.data() + (run % samples_) * 2 * factors_;
  const double* b = a + factors_;
  const bool fromB = block == blockB || block >= 2 + factors_;
  const double* own = fromB ? b : a;
  const double* other = fromB ? a : b;
  for (std::size_t i = 0; i < factors_; ++i) out[i] = own[i];
  if (block >= 2) {
    const std::size_t swapped = (block - 2) % factors_;
    out[swapped] = other[swapped];
  }
}

}  // namespace fit
}  // namespace tamru
