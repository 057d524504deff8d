#include "fit/version_option.h"

#include "core/jobs/provenance.h"
#include "fit/fit_inputs.h"

namespace tamru {
namespace fit {

std::string versionLine() {
  return std::string(programName) + " " + programVersion();
}

void identifyProgram(CLI::App& app) {
  app.name(programName);
  app.set_version_flag("--version", versionLine(),
                       "print the version and exit");
  app.footer(versionLine());
  for (CLI::App* command : app.get_subcommands({})) {
    command->footer(versionLine());
  }
}

}  // namespace fit
}  // namespace tamru
