#include "formats/forcing_source.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "formats/csv_forcing.h"
#include "formats/netcdf_forcing.h"
#include "formats/number_format.h"

namespace tamru {

namespace {

bool startsWith(const char* bytes, std::size_t size, const char* signature) {
  const std::size_t length = std::strlen(signature);
  return size >= length && std::memcmp(bytes, signature, length) == 0;
}

ForcingFormat formatByContent(const std::string& path) {
  char head[8] = {};
  std::size_t size = 0;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    size = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
  }
  if (startsWith(head, size, "CDF") || startsWith(head, size, "\x89HDF")) {
    return ForcingFormat::netcdf;
  }
  std::size_t k = 0;
  while (k < size && std::strchr(" \t\r\n", head[k])) {
    ++k;
  }
  // A file that cannot be opened goes to tamru's reader, whose message
  // says so.
  const bool number = k == size || std::strchr("+-.0123456789", head[k]);
  return number ? ForcingFormat::text : ForcingFormat::csv;
}

// The first step of data.txt whose precipitation or evaporation cannot
// drive the model, in tamru-fit's words for a run's forcing.
void reportBadDepths(const std::string& path, const Forcing& forcing,
                     Problems& problems) {
  for (const auto& [values, what] :
       {std::pair{&forcing.P, "precipitation"},
        std::pair{&forcing.E0, "evaporation"}}) {
    for (std::size_t k = 0; k < values->size(); ++k) {
      const double value = (*values)[k];
      if (value < 0 || std::isinf(value)) {
        problems.report(path, std::string("the ") + what + " of step " +
                                  std::to_string(k + 1) + " is " +
                                  shortestText(value) +
                                  ": it must be a finite depth, 0 or more");
        return;
      }
    }
  }
}

}  // namespace

ForcingFormat forcingFormatOf(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension();
  if (extension == ".txt") {
    return ForcingFormat::text;
  }
  if (extension == ".csv" || extension == ".CSV") {
    return ForcingFormat::csv;
  }
  if (extension == ".nc" || extension == ".nc4" || extension == ".cdf") {
    return ForcingFormat::netcdf;
  }
  return formatByContent(path);
}

const char* const forcingStartDescription =
    "time of data.txt's first step (ISO 8601, e.g. 2021-06-01T00:00): dates "
    "its hourly steps";
const char* const forcingColumnsDescription =
    "names of the CSV columns or NetCDF variables, e.g. "
    "time=date,P=rain,E=pet,Q=flow; default: time,P,E,Q";

Forcing readForcing(const ForcingSource& source, Problems& problems) {
  const ForcingFormat format = forcingFormatOf(source.path);
  if (format != ForcingFormat::text && source.start) {
    throw ForcingFormatError(source.path,
                             "a start time is for data.txt only; this file "
                             "dates its own rows");
  }
  if (format == ForcingFormat::csv) {
    return readCsvForcing(source.path, source.columns);
  }
  if (format == ForcingFormat::netcdf) {
    return readNetcdfForcing(source.path, source.columns);
  }
  Forcing forcing = readForcingFile(source.path, problems);
  reportBadDepths(source.path, forcing, problems);
  if (source.start) {
    forcing.start = source.start->time;
    forcing.zoning = source.start->zoning;
    forcing.offset = source.start->offset;
  }
  return forcing;
}

}  // namespace tamru
