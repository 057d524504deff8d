#pragma once
// Forcing as CSV with a header: one row an hour, an ISO 8601 time and the
// precipitation (mm), pan evaporation (mm) and observed discharge (m³/s) of
// the hour, and optionally its air temperature (°C). Other columns are left
// alone. An observation that is empty, "NA", "NaN" or negative is missing
// (NaN, or the negative value as written, which the scores leave out
// alike); a temperature that is empty, "NA" or "NaN" is NaN.

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/dated_forcing.h"
#include "formats/forcing_file.h"
#include "formats/physical_memory.h"

namespace tamru {

// The bytes within which every line of a CSV forcing must end (its line
// end included): a row is some tens of bytes, and a line beyond this is no
// row (a link to /dev/zero, an endless pipe, a binary file).
constexpr std::size_t maxCsvLineBytes = std::size_t{1} << 20;

// Reads the CSV file at path. Throws ForcingFormatError naming the file and
// the line of the first problem, also of a line that does not end within
// maxCsvLineBytes and of rows beyond what memoryLimit bytes hold (three
// doubles a row, four with T).
Forcing readCsvForcing(const std::string& path, const ForcingColumns& columns,
                       std::uint64_t memoryLimit = physicalMemoryBytes());

// The same from the file's text; name stands for the file in messages.
Forcing parseCsvForcing(const std::string& text, const std::string& name,
                        const ForcingColumns& columns,
                        std::uint64_t memoryLimit = physicalMemoryBytes());

}  // namespace tamru
