// tamru-fit score: the scores of the parameters in var.txt over a period.

#include <cstdio>

#include "formats/parameter_file.h"
#include "core/scores/periods.h"
#include "fit/commands.h"
#include "fit/fit_inputs.h"
#include "fit/score_report.h"
#include "core/jobs/request_checks.h"
#include "core/jobs/score_job.h"
#include "core/jobs/score_report_text.h"

namespace tamru {
namespace fit {

namespace {

void printScores(const ScoreOptions& options, const PeriodScores& scores,
                 const FitInputs& inputs) {
  if (options.csv) {
    printScoreCsvHeader(stdout);
    printScoreCsv(stdout, "period", scores.report);
    return;
  }
  printPeriodScores(stdout, "period", scores, inputs.forcing,
                    options.all ? ReportScope::all : ReportScope::headline);
  std::fputs(waterBalanceText(scores.balance, inputs.catchment.area).c_str(),
             stdout);
}

}  // namespace

int runScore(const ScoreOptions& options) {
  Problems problems(programName, stderr);
  const FolderFiles files = inputFiles(options.input);
  FitInputs inputs;
  ScoreRequest request;
  try {
    inputs = readFitInputs(files, options.input, problems);
    // No step read because of a problem already reported, as tamru does:
    // the period has nothing to add.
    if (inputs.forcing.steps() == 0 && problems.found()) {
      return exitInputProblem;
    }
    request.period = periodOf(options.period, inputs.forcing);
  } catch (const std::runtime_error& error) {
    return usageError(error.what());
  }
  request.record = inputs.record();
  request.start = inputs.forcing.start;
  request.catchment = inputs.catchment;
  if (!readFitParameters(files.parameters, request.parameters,
                         options.input.snow ? &request.snow : nullptr,
                         problems)) {
    return exitInputProblem;
  }
  PeriodScores scores;
  try {
    scores = scoreParameters(request);
  } catch (const RequestError& error) {
    return usageError(error.what());
  }
  printScores(options, scores, inputs);
  return problems.found() ? exitInputProblem : exitClean;
}

}  // namespace fit
}  // namespace tamru
