#include "formats/parameter_file.h"

#include <algorithm>

#include "formats/atomic_file.h"
#include "formats/number_format.h"
#include "formats/number_reader.h"

namespace tamru {

namespace {

std::string toString(std::uint64_t number) { return std::to_string(number); }

// Reads count values into par; see readParameters.
void readValues(std::FILE* file, const std::string& fileName,
                Problems& problems, bool markAllowed, double* par,
                std::size_t count) {
  NumberReader reader(file);
  if (markAllowed) {
    reader.skipByteOrderMark();
  }
  for (std::size_t k = 0; k < count; ++k) {
    reader.read(par[k]);
  }
  if (reader.failed() && reader.failure() != ReadFailure::noFile) {
    const std::uint64_t first = reader.valuesRead() + 1;
    const std::string missing = first == count
                                    ? "parameter " + toString(first) + " is 0"
                                    : "parameters " + toString(first) + " to " +
                                          toString(count) + " are 0";
    problems.report(fileName, "parameter " + toString(first) + " of " +
                                  toString(count) + " could not be read: " +
                                  describe(reader.failure()) + "; " + missing);
  }
}

}  // namespace

ParameterValues readParameters(std::FILE* file, const std::string& fileName,
                               Problems& problems, bool markAllowed) {
  ParameterValues par{};
  readValues(file, fileName, problems, markAllowed, par.data(), par.size());
  return par;
}

std::vector<double> readParameterFile(const std::string& path,
                                      std::size_t count, Problems& problems) {
  std::vector<double> par(count, 0.0);
  std::FILE* file =
      openReported(path, "r", "open", "every parameter is 0", problems);
  readValues(file, path, problems, true, par.data(), count);
  if (file) {
    std::fclose(file);
  }
  return par;
}

ParameterValues readParameterFile(const std::string& path, Problems& problems) {
  ParameterValues par{};
  const std::vector<double> values =
      readParameterFile(path, par.size(), problems);
  std::copy(values.begin(), values.end(), par.begin());
  return par;
}

std::string formatParameters(const ParameterValues& par) {
  return formatParameters(std::vector<double>(par.begin(), par.end()));
}

std::string formatParameters(const std::vector<double>& par) {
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
