#include "console/simulation.h"

#include <cstring>
#include <string>

#include "formats/folder_file_names.h"
#include "formats/forcing_file.h"
#include "model/model_run.h"
#include "formats/parameter_file.h"
#include "formats/problems.h"
#include "formats/result_writer.h"
#include "formats/same_file.h"

namespace tamru {

namespace {

static_assert(parameterFileValues == parameterCount,
              "the parameter file holds every model parameter");

constexpr const char* forcingFileName = folderFileNames.forcing;
constexpr const char* parameterFileName = folderFileNames.parameters;
constexpr const char* resultFileName = folderFileNames.result;

// Writing the results over an input (result.txt a link to data.txt, say)
// would destroy it before it is read.
std::FILE* openResultFile(Problems& problems) {
  for (const char* input : {forcingFileName, parameterFileName}) {
    if (sameFile(resultFileName, input)) {
      problems.report(resultFileName, std::string("the same file as ") +
                                          input + "; the results are lost");
      return nullptr;
    }
  }
  return openReported(resultFileName, "w", "create", "the results are lost",
                      problems);
}

void reportUnwritableResult(Problems& problems) {
  problems.report(resultFileName,
                  systemFailure("write", "the results are incomplete"));
}

// Each step is read, run and handed to the result file before the next one
// is read, so the run needs the same memory whatever its length.
void simulate(std::FILE* forcingFile, std::FILE* parameterFile,
              std::FILE* resultFile, Problems& problems) {
  ForcingReader forcing(forcingFile, forcingFileName, problems);
  const std::int32_t n = forcing.readStepCount();
  ModelRun run(readParameters(parameterFile, parameterFileName, problems));
  ResultWriter writer(resultFile);
  double P = 0;
  double E0 = 0;
  double observed = 0;
  for (std::int32_t step = 0; step < n; ++step) {
    forcing.readStep(P, E0, observed);
    writer.writeLine(run.advance(P, E0));
  }
  if (!writer.finish()) {
    reportUnwritableResult(problems);
  }
}

}  // namespace

int runSimulation(std::FILE* diagnostics) {
  Problems problems("tamru", diagnostics);
  std::FILE* forcingFile =
      openReported(forcingFileName, "r", "open", "no step is run", problems);
  std::FILE* parameterFile = openReported(parameterFileName, "r", "open",
                                          "every parameter is 0", problems);
  std::FILE* resultFile = openResultFile(problems);
  simulate(forcingFile, parameterFile, resultFile, problems);
  if (forcingFile) {
    std::fclose(forcingFile);
  }
  if (resultFile && std::fclose(resultFile) != 0) {
    reportUnwritableResult(problems);
  }
  if (parameterFile) {
    std::fclose(parameterFile);
  }
  return problems.found() ? 1 : 0;
}

}  // namespace tamru
