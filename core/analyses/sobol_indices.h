#pragma once
// Sobol' indices estimated from the runs of a Saltelli design. With the
// design's N rows j, f_A, f_B, f_ABi and f_BAi the output of row j of each
// block, and n the rows kept (see below), in this order:
//   f0 = sum (f_A + f_B) / (2n)
//   V  = sum ((f_A - f0)^2 + (f_B - f0)^2) / (2n)        the output variance
//   S_i  = (sum f_B (f_ABi - f_A) / n) / V
//        first order: A. Saltelli, P. Annoni, I. Azzini, F. Campolongo,
//        M. Ratto and S. Tarantola, Computer Physics Communications 181
//        (2010) 259-270, table 2 (b)
//   ST_i = (sum (f_A - f_ABi)^2 / (2n)) / V
//        total: M. J. W. Jansen, Computer Physics Communications 117 (1999)
//        35-43; Saltelli et al. (2010), table 2 (f)
//   S_ij = (sum (f_BAi f_ABj - f_A f_B) / n) / V - S_i - S_j
//        second order, i < j: Saltelli (2002), the closed index of the pair
//        less both first-order ones
// every sum over the kept rows in ascending order.
//
// A row is kept only when every one of its runs has a defined (not NaN)
// output: a run whose output is undefined takes its whole row out of every
// index, so all indices rest on the same rows. Indices are NaN when fewer
// than two rows are kept or V is 0 (an output that no parameter moves).

#include <cstddef>
#include <vector>

#include "core/analyses/bootstrap.h"
#include "core/analyses/saltelli_design.h"

namespace tamru {
namespace fit {

struct SobolEstimates {
  std::size_t keptRows = 0;
  std::size_t droppedRows = 0;
  std::size_t undefinedRuns = 0;
  // One a factor.
  std::vector<double> first, firstConf, total, totalConf;
  // One a pair i < j, (0,1), (0,2), ..., (1,2), ...; empty without the
  // second order.
  std::vector<double> second, secondConf;
};

// values: the output of every run of the design, in the design's order.
SobolEstimates estimateSobol(const SaltelliDesign& design,
                             const std::vector<double>& values,
                             const BootstrapSettings& bootstrap);

}  // namespace fit
}  // namespace tamru
