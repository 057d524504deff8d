// Runs the model on a folder's data.txt and var.txt through the installed
// libraries, and prints the library's version and the outlet discharge of
// the last step as tamru writes it in result.txt.
//
// Usage: consumer FOLDER

#include <cstdio>
#include <string>
#include <vector>

#include "core/jobs/provenance.h"
#include "formats/forcing_file.h"
#include "formats/number_format.h"
#include "formats/parameter_file.h"
#include "formats/problems.h"
#include "model/model_run.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  tamru::Problems problems("consumer", stderr);
  const tamru::Forcing forcing =
      tamru::readForcingFile(folder + "/data.txt", problems);
  const tamru::ParameterValues parameters =
      tamru::readParameterFile(folder + "/var.txt", problems);
  if (problems.found() || forcing.steps() == 0) {
    return 1;
  }
  std::vector<double> discharge(forcing.steps());
  tamru::runModel(parameters, forcing.P.data(), forcing.E0.data(),
                  forcing.steps(), {discharge.data()});
  std::printf("%s\n%s\n", tamru::fit::programVersion(),
              tamru::formatNumber(discharge.back()).c_str());
  return 0;
}
