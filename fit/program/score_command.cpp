// tamru-fit score: the scores of the parameters in var.txt over a period.

#include <cstdio>

#include "app/parameter_file.h"
#include "fit/catchment_file.h"
#include "fit/periods.h"
#include "fit/program/commands.h"
#include "fit/program/fit_inputs.h"
#include "fit/program/score_report.h"
#include "fit/request_checks.h"

namespace tamru {
namespace fit {

int runScore(const ScoreOptions& options) {
  Problems problems(programName, stderr);
  const FolderFiles files = inputFiles(options.input);
  FitInputs inputs;
  Period period{};
  try {
    inputs = readFitInputs(files, problems);
    // No step read because of a problem already reported, as tamru does:
    // the period has nothing to add.
    if (inputs.forcing.steps() == 0 && problems.found()) {
      return exitInputProblem;
    }
    checkForcing(inputs.record());
    period = periodOf(options.period, inputs.forcing.steps());
  } catch (const std::runtime_error& error) {
    return usageError(error.what());
  } catch (const RequestError& error) {
    return usageError(error.what());
  }
  const Parameters par = readParameterFile(files.parameters, problems);
  const Record record = inputs.record();
  const std::vector<double> discharge =
      simulateRecord(par, record, inputs.catchment);
  const Scorer scorer(record.observed, record.steps, period);
  const ScoreReport report = scorer.scores(discharge.data());
  if (options.csv) {
    printScoreCsvHeader(stdout);
    printScoreCsv(stdout, "period", report);
  } else {
    std::printf("%s\n", describePeriod("period", period, report).c_str());
    printScoreReport(stdout, report);
  }
  return problems.found() ? exitInputProblem : exitClean;
}

}  // namespace fit
}  // namespace tamru
