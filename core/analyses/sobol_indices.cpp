#include "core/analyses/sobol_indices.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tamru {
namespace fit {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The outputs of the kept rows, one vector a block.
struct KeptOutputs {
  std::vector<std::vector<double>> blocks;
  std::size_t rows = 0;
};

KeptOutputs keptOutputs(const SaltelliDesign& design,
                        const std::vector<double>& values,
                        SobolEstimates& counts) {
  const std::size_t n = design.samples();
  KeptOutputs kept;
  kept.blocks.resize(design.blocks());
  for (std::size_t row = 0; row < n; ++row) {
    bool defined = true;
    for (std::size_t block = 0; block < design.blocks(); ++block) {
      if (std::isnan(values[block * n + row])) {
        defined = false;
        ++counts.undefinedRuns;
      }
    }
    if (!defined) {
      ++counts.droppedRows;
      continue;
    }
    for (std::size_t block = 0; block < design.blocks(); ++block) {
      kept.blocks[block].push_back(values[block * n + row]);
    }
  }
  kept.rows = n - counts.droppedRows;
  counts.keptRows = kept.rows;
  return kept;
}

// The indices from the rows listed (positions among the kept rows): first
// and total of each factor, then the pairs' second order.
class Estimator {
 public:
  Estimator(const SaltelliDesign& design, const KeptOutputs& kept)
      : design_(design), kept_(kept) {}

  std::size_t count() const {
    const std::size_t k = design_.factors();
    return 2 * k + (design_.secondOrder() ? k * (k - 1) / 2 : 0);
  }

  void operator()(const std::vector<std::size_t>& rows, double* out) const {
    const double variance = varianceOf(rows);
    const std::size_t k = design_.factors();
    const double n = static_cast<double>(rows.size());
    const std::vector<double>& fA = block(SaltelliDesign::blockA);
    const std::vector<double>& fB = block(SaltelliDesign::blockB);
    for (std::size_t i = 0; i < k; ++i) {
      const std::vector<double>& fAB = block(design_.blockAB(i));
      double first = 0;
      double total = 0;
      for (std::size_t j : rows) {
        first += fB[j] * (fAB[j] - fA[j]);
        total += (fA[j] - fAB[j]) * (fA[j] - fAB[j]);
      }
      out[i] = indexOf(first / n, variance);
      out[k + i] = indexOf(total / (2 * n), variance);
    }
    if (!design_.secondOrder()) return;
    std::size_t pair = 2 * k;
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t m = i + 1; m < k; ++m) {
        const std::vector<double>& fBA = block(design_.blockBA(i));
        const std::vector<double>& fAB = block(design_.blockAB(m));
        double closed = 0;
        for (std::size_t j : rows) closed += fBA[j] * fAB[j] - fA[j] * fB[j];
        out[pair++] = indexOf(closed / n, variance) - out[i] - out[m];
      }
    }
  }

 private:
  const std::vector<double>& block(std::size_t b) const {
    return kept_.blocks[b];
  }

  double varianceOf(const std::vector<std::size_t>& rows) const {
    const std::vector<double>& fA = block(SaltelliDesign::blockA);
    const std::vector<double>& fB = block(SaltelliDesign::blockB);
    const double values = 2 * static_cast<double>(rows.size());
    double sum = 0;
    for (std::size_t j : rows) sum += fA[j] + fB[j];
    const double mean = sum / values;
    double squares = 0;
    for (std::size_t j : rows) {
      squares += (fA[j] - mean) * (fA[j] - mean) +
                 (fB[j] - mean) * (fB[j] - mean);
    }
    return squares / values;
  }

  static double indexOf(double partial, double variance) {
    return variance > 0 ? partial / variance : notANumber;
  }

  const SaltelliDesign& design_;
  const KeptOutputs& kept_;
};

}  // namespace

SobolEstimates estimateSobol(const SaltelliDesign& design,
                             const std::vector<double>& values,
                             const BootstrapSettings& bootstrap) {
  if (values.size() != design.runs()) {
    throw std::invalid_argument("one output a run of the design is needed");
  }
  SobolEstimates result;
  const KeptOutputs kept = keptOutputs(design, values, result);
  const Estimator estimator(design, kept);
  const std::size_t k = design.factors();
  std::vector<double> point(estimator.count(), notANumber);
  std::vector<std::size_t> all(kept.rows);
  for (std::size_t j = 0; j < kept.rows; ++j) all[j] = j;
  if (kept.rows >= 2) estimator(all, point.data());
  const std::vector<double> conf = bootstrapHalfWidths(
      bootstrap, kept.rows, estimator.count(), std::cref(estimator));
  result.first.assign(point.begin(), point.begin() + k);
  result.total.assign(point.begin() + k, point.begin() + 2 * k);
  result.second.assign(point.begin() + 2 * k, point.end());
  result.firstConf.assign(conf.begin(), conf.begin() + k);
  result.totalConf.assign(conf.begin() + k, conf.begin() + 2 * k);
  result.secondConf.assign(conf.begin() + 2 * k, conf.end());
  return result;
}

}  // namespace fit
}  // namespace tamru
