#pragma once
// What the estimator tests share: a test function's outputs over every run
// of a design, and the bootstrap of the documented defaults.

#include <functional>
#include <vector>

#include "core/analyses/bootstrap.h"
#include "core/analyses/sensitivity_methods.h"

namespace tamru {
namespace fit {

using TestFunction = std::function<double(const double* unit)>;

template <class Design>
std::vector<double> outputs(const Design& design, const TestFunction& f) {
  std::vector<double> values(design.runs());
  std::vector<double> x(design.factors());
  for (std::size_t run = 0; run < design.runs(); ++run) {
    design.point(run, x.data());
    values[run] = f(x.data());
  }
  return values;
}

inline BootstrapSettings defaultBootstrap() {
  return {bootstrapResamples, confidenceQuantile, 99};
}

}  // namespace fit
}  // namespace tamru
