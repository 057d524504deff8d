#pragma once
// The draws of a sampling as a NetCDF-4 file in the groups that tools for
// posterior samples read: "posterior", each sampled value by its name over
// (chain, draw), and "sample_stats", the log-likelihood as "lp" and
// whether the draw was an accepted proposal as "accepted". Only the draws
// after burn-in are there, draw 0 being the first of them; the groups'
// burn_in attribute says how many draws of each chain came before.
// See docs/sampling.md.

#include <string>

#include "core/jobs/sampling_job.h"

namespace tamru {
namespace fit {

// The file's bytes; loads the NetCDF plugin. Throws NetcdfWriteError
// (formats/netcdf_bytes.h).
std::string drawsNetcdf(const SamplingResult& result,
                        const SamplingRequest& request);

}  // namespace fit
}  // namespace tamru
