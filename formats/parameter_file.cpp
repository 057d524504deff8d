#include "formats/parameter_file.h"

#include "formats/atomic_file.h"
#include "formats/number_format.h"
#include "formats/number_reader.h"

namespace tamru {

namespace {

std::string toString(std::uint64_t number) { return std::to_string(number); }

}  // namespace

ParameterValues readParameters(std::FILE* file, const std::string& fileName,
                               Problems& problems, bool markAllowed) {
  ParameterValues par{};
  NumberReader reader(file);
  if (markAllowed) {
    reader.skipByteOrderMark();
  }
  for (double& value : par) {
    reader.read(value);
  }
  if (reader.failed() && reader.failure() != ReadFailure::noFile) {
    const std::uint64_t first = reader.valuesRead() + 1;
    const std::string missing = first == parameterFileValues
                                    ? "parameter " + toString(first) + " is 0"
                                    : "parameters " + toString(first) + " to " +
                                          toString(parameterFileValues) +
                                          " are 0";
    problems.report(fileName, "parameter " + toString(first) + " of " +
                                  toString(parameterFileValues) +
                                  " could not be read: " +
                                  describe(reader.failure()) + "; " + missing);
  }
  return par;
}

ParameterValues readParameterFile(const std::string& path, Problems& problems) {
  std::FILE* file =
      openReported(path, "r", "open", "every parameter is 0", problems);
  const ParameterValues par = readParameters(file, path, problems, true);
  if (file) {
    std::fclose(file);
  }
  return par;
}

std::string formatParameters(const ParameterValues& par) {
  std::string text;
  for (double value : par) {
    text += shortestText(value);
    text += '\n';
  }
  return text;
}

bool writeParameterFile(const std::string& path, const ParameterValues& par) {
  return writeFileAtomically(path, formatParameters(par));
}

}  // namespace tamru
