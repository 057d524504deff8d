// tamru-fit score: the scores of the parameters in var.txt over a period.

#include <cstdio>

#include "fit/catchment_file.h"
#include "fit/program/commands.h"
#include "fit/program/fit_inputs.h"
#include "app/parameter_file.h"
#include "fit/periods.h"
#include "fit/program/forcing_options.h"
#include "fit/program/score_report.h"
#include "app/dated_forcing.h"

namespace tamru {
namespace fit {

int runScore(const ScoreOptions& options) {
  Problems problems(programName, stderr);
  FitInputs inputs;
  Period period{};
  try {
    inputs = readFitInputs(options.input, problems);
    // No step read because of a problem already reported, as tamru does:
    // the period has nothing to add.
    if (inputs.forcing.steps() == 0 && problems.found()) {
      return exitInputProblem;
    }
    period = periodOf(options.period, inputs.forcing);
  } catch (const ForcingFormatError& error) {
    return usageError(error.what());
  } catch (const CatchmentError& error) {
    return usageError(error.what());
  } catch (const PeriodError& error) {
    return usageError(error.what());
  }
  const std::string parameterPath =
      options.parameters.empty() ? inFolder(options.input.folder, "var.txt")
                                 : options.parameters;
  const Parameters par = readParameterFile(parameterPath, problems);
  const Record record = inputs.record();
  const std::vector<double> discharge =
      simulateRecord(par, record, inputs.catchment);
  const Scorer scorer(record.observed, record.steps, period);
  const ScoreReport report = scorer.scores(discharge.data());
  if (options.csv) {
    printScoreCsvHeader(stdout);
    printScoreCsv(stdout, "period", report);
  } else {
    std::printf("%s%s\n", describePeriod("period", period, report).c_str(),
                periodTimesNote(period, inputs.forcing).c_str());
    printScoreReport(stdout, report);
  }
  return problems.found() ? exitInputProblem : exitClean;
}

}  // namespace fit
}  // namespace tamru
