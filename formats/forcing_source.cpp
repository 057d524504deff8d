/*
 * Decides whether a forcing path is data.txt text, CSV or NetCDF, by its extension and otherwise
 * by its first bytes, and hands it to the matching reader. Only the text reader reports into
 * Problems; the CSV and NetCDF readers and the checks here throw ForcingFormatError. A start time
 * is taken only for text, which has no times of its own, and the text's depths are refused as the
 * other readers refuse them.
 */
#include "formats/forcing_source.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "formats/csv_forcing.h"
#include "formats/netcdf_forcing.h"

namespace tamru {

namespace {

bool startsWith(const char* bytes, std::size_t size, const char* signature) {
  const std::size_t length = std::strlen(signature);
  return size >= length && std::memcmp(bytes, signature, length) == 0;
}

// A pipe or a device gives its bytes once: what was read to tell its
// format would be missing from the series.
void refuseStreamOfUnknownFormat(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // A path whose status cannot be read, such as one that does not exist, passes on to the reader,
  // which reports it.
  if (!error && std::filesystem::exists(status) &&
      !std::filesystem::is_regular_file(status)) {
    throw ForcingFormatError(
        path,
        "a pipe or a device, not a regular file: its format could only be "
        "told by reading what the series needs; give a file, or a name "
        "ending in .txt or .csv");
  }
}

ForcingFormat formatByContent(const std::string& path) {
  refuseStreamOfUnknownFormat(path);
  char head[8] = {};
  std::size_t size = 0;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    size = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
  }
  // Both NetCDF signatures are tested: the classic "CDF" one and the HDF5 one of NetCDF-4.
  if (startsWith(head, size, "CDF") || startsWith(head, size, "\x89HDF")) {
    return ForcingFormat::netcdf;
  }
  // After leading white space, a sign, a dot or a digit starts data.txt's step count, and anything
  // else starts a CSV header; an empty or all-blank head, or one that could not be read, counts as
  // text.
  std::size_t k = 0;
  while (k < size && std::strchr(" \t\r\n", head[k])) {
    ++k;
  }
  // A file that cannot be opened goes to tamru's reader, whose message
  // says so.
  const bool number = k == size || std::strchr("+-.0123456789", head[k]);
  return number ? ForcingFormat::text : ForcingFormat::csv;
}

// data.txt's precipitation and evaporation, which tamru runs through
// whatever they are, are refused as every other door refuses them.
void refuseBadDepths(const std::string& path, const Forcing& forcing) {
  for (const auto& [values, what] : {std::pair{&forcing.P, "precipitation"},
                                     std::pair{&forcing.E0, "evaporation"}}) {
    if (const auto problem =
            depthsProblem(what, values->data(), values->size())) {
      throw ForcingFormatError(path, *problem);
    }
  }
}

}  // namespace

ForcingFormat forcingFormatOf(const std::string& path) {
  // Extensions are compared case by case, with ".CSV" the one upper-case form: "data.TXT" is told
  // by its content.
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
    "time of data.txt's first step (ISO 8601, e.g. 2021-06-01T00:00, or a "
    "date alone for its midnight): dates its hourly steps";
const char* const forcingColumnsDescription =
    "names of the CSV columns or NetCDF variables, e.g. "
    "time=date,P=rain,E=pet,Q=flow,T=tair; default: time,P,E,Q,T (Q and T "
    "may be absent)";

Forcing readForcing(const ForcingSource& source, Problems& problems) {
  const ForcingFormat format = forcingFormatOf(source.path);
  // Checked before any read, so a start time given with a CSV or NetCDF file reads nothing.
  if (format != ForcingFormat::text && source.start) {
    throw ForcingFormatError(source.path,
                             "a start time is for data.txt only; this file "
                             "dates its own rows");
  }
  if (format == ForcingFormat::csv) {
    // These readers take the default memory limit and report nothing into problems.
    return readCsvForcing(source.path, source.columns);
  }
  if (format == ForcingFormat::netcdf) {
    return readNetcdfForcing(source.path, source.columns);
  }
  Forcing forcing = readForcingFile(source.path, problems);
  // Throws at the first precipitation or evaporation value that is negative, infinite or NaN,
  // before any start time is set.
  refuseBadDepths(source.path, forcing);
  if (source.start) {
    forcing.start = source.start->time;
    forcing.zoning = source.start->zoning;
    forcing.offset = source.start->offset;
  }
  return forcing;
}

}  // namespace tamru
