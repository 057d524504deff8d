#pragma once
// A forcing file of any of the formats, told apart by extension (.txt:
// data.txt, read and reported as tamru does; .csv; .nc, .nc4, .cdf) or else
// by content (NetCDF's signature; a number first is data.txt's step count;
// anything else a CSV header).

#include <optional>
#include <string>

#include "formats/dated_forcing.h"
#include "formats/forcing_file.h"
#include "formats/hourly_time.h"
#include "formats/problems.h"

namespace tamru {

enum class ForcingFormat { text, csv, netcdf };

ForcingFormat forcingFormatOf(const std::string& path);

struct ForcingSource {
  std::string path;
  std::optional<WrittenTime> start;  // the first step's time, data.txt only
  ForcingColumns columns;          // CSV and NetCDF only
};

// What a forcing source's start and columns are, for the help of every
// door that lets people choose them.
extern const char* const forcingStartDescription;
extern const char* const forcingColumnsDescription;

// data.txt is read by tamru's reader, its problems reported to problems as
// tamru reports them; a negative or infinite precipitation or evaporation,
// which tamru runs through, throws ForcingFormatError, as every problem of
// the dated formats does.
Forcing readForcing(const ForcingSource& source, Problems& problems);

}  // namespace tamru
