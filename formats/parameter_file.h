#pragma once
// The parameter file: the 14 model parameters in order, separated by white
// space.

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/problems.h"

namespace tamru {

constexpr std::size_t parameterFileValues = 14;
using ParameterValues = std::array<double, parameterFileValues>;

// Reads the parameters from file (null: not opened, every parameter 0).
// A parameter that cannot be read is 0, and so is every one after it; the
// problem is reported under fileName.
// A UTF-8 byte-order mark is passed over when markAllowed.
ParameterValues readParameters(std::FILE* file, const std::string& fileName,
                               Problems& problems, bool markAllowed = false);

// Opens, reads and closes the parameter file at path, a UTF-8 byte-order
// mark at its start passed over (the console program reads var.txt with
// readParameters, as it always has).
ParameterValues readParameterFile(const std::string& path, Problems& problems);
// The same for a file of count values (the model's and those of a routine
// that follow them).
std::vector<double> readParameterFile(const std::string& path,
                                      std::size_t count, Problems& problems);

// The parameters one a line, each in the shortest spelling that reads back
// as the same double.
std::string formatParameters(const ParameterValues& par);
std::string formatParameters(const std::vector<double>& par);

// Writes formatParameters(par) to path, whole or not at all (see
// writeFileAtomically). Returns false, with errno set, when it cannot.
bool writeParameterFile(const std::string& path, const ParameterValues& par);

}  // namespace tamru
