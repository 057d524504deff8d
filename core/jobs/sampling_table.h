#pragma once
// The tables of a sampling as files and report lines: its draws, its
// predictive band and the diagnostics of each sampled value. Chains, draws
// and steps are counted from 1.

#include <optional>
#include <string>

#include "core/jobs/sampling_job.h"
#include "formats/time_point.h"

namespace tamru {
namespace fit {

// The name of each sampled value of a draw: the parameters' file names,
// then the error parameters'.
std::vector<std::string> sampledNames(const SamplingResult& result);

// chain,draw,log_likelihood, then the sampled values by name: every draw
// of every chain, burn-in included (the first result.dream.burnIn of
// each chain), chain by chain.
std::string drawsCsv(const SamplingResult& result);

// time (the step from 1 when the forcing is undated),period,observed
// (empty when missing),lower,median,upper,param_lower,param_upper: a row a
// step of each period, the calibration's first.
std::string bandCsv(const SamplingResult& result, const double* observed,
                    std::optional<TimePoint> start);

// The report: why the chains stopped, the draws and burn-in, the band's
// coverage and width for each period, and for each sampled value its
// R-hat, effective sample size and acceptance, and each chain's
// acceptance.
std::string samplingReport(const SamplingResult& result,
                           std::optional<TimePoint> start);

}  // namespace fit
}  // namespace tamru
