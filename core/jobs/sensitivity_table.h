#pragma once
// A sensitivity result as a table, the same in every door: one row per
// score, window and parameter, the method's index columns
// (core/analyses/sensitivity_methods.h); windows by their dates when the
// forcing is dated, by their steps counted from 1 otherwise; parameters
// and scores by their table keys; every value the shortest text that
// reads back to the same double ("nan" where it cannot be estimated).

#include <optional>
#include <string>

#include "core/jobs/sensitivity_job.h"
#include "formats/time_point.h"

namespace tamru {
namespace fit {

// "score,window,parameter,S1,S1_conf,ST,ST_conf" and a row for each index.
std::string sensitivityCsv(const SensitivityResult& result,
                           SensitivityMethod method,
                           std::optional<TimePoint> start);

// "score,window,parameter,other,S2,S2_conf" and a row for each pair.
std::string secondOrderCsv(const SensitivityResult& result,
                           std::optional<TimePoint> start);

// The NetCDF file's bytes: dimensions window and parameter (and other,
// the pair's second parameter), and for each score its index columns as
// variables "<score>_<column>" over window and parameter, units and long
// names from the tables (a Morris effect has its score's unit), the pairs'
// S2 over window, parameter and other (NaN but above the diagonal), and
// the runs undefined and samples left out of each window; the method, its
// counts, the seed, the bootstrap and the program's version as global
// attributes. Throws NetcdfWriteError.
std::string sensitivityNetcdf(const SensitivityResult& result,
                              const SensitivityRequest& request);

// What the estimates rest on, a line for each score and window with
// undefined runs: "kge over 1:744: 12 of 1024 runs undefined; 3 of 64
// samples left out". Empty when every run gave every score.
std::string undefinedRunsText(const SensitivityResult& result,
                              std::optional<TimePoint> start);

}  // namespace fit
}  // namespace tamru
