#pragma once
// The elementary effects of a Morris design and their statistics. The
// effect of the factor moved at step m of a trajectory is
//   EE = (y_m - y_(m-1)) / move,   move = +delta or -delta
// (Morris 1991), on the unit scale of each factor: a parameter's bounds are
// 0 and 1, so effects compare across parameters. Over the r' trajectories
// kept:
//   mu     = sum EE / r'                        Morris (1991)
//   mu*    = sum |EE| / r'                      F. Campolongo, J. Cariboni
//            and A. Saltelli, Environmental Modelling & Software 22 (2007)
//            1509-1518
//   sigma  = sqrt(sum (EE - mu)^2 / (r' - 1))   Morris (1991)
// every sum in trajectory order; mu*'s interval is the bootstrap's over
// the trajectories (bootstrap.h). A trajectory is kept only when all its
// k + 1 runs have a defined (not NaN) output, so that every factor's
// statistics rest on the same trajectories; NaN when fewer than two are.

#include <cstddef>
#include <vector>

#include "core/analyses/bootstrap.h"
#include "core/analyses/morris_design.h"

namespace tamru {
namespace fit {

struct MorrisEstimates {
  std::size_t keptTrajectories = 0;
  std::size_t droppedTrajectories = 0;
  std::size_t undefinedRuns = 0;
  // One a factor.
  std::vector<double> mu, muStar, sigma, muStarConf;
};

// values: the output of every run of the design, in the design's order.
MorrisEstimates estimateMorris(const MorrisDesign& design,
                               const std::vector<double>& values,
                               const BootstrapSettings& bootstrap);

}  // namespace fit
}  // namespace tamru
