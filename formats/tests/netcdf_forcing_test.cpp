#include "formats/netcdf_forcing.h"

#include <gtest/gtest.h>
#include <ncDim.h>
#include <ncFile.h>
#include <ncVar.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/hourly_time.h"
#include "formats/series_file.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// A NetCDF forcing file written for the test, removed after it.
struct NetcdfFixture {
  std::string units = "hours since 2021-06-01 00:00:00";
  std::string calendar = "standard";
  std::vector<double> times = {0, 1, 2};
  std::vector<double> Q = {1.5, -9999, 0.1};
  bool packed = false;

  std::string write() const {
    netCDF::NcFile file(path, netCDF::NcFile::replace);
    const netCDF::NcDim time = file.addDim("time", times.size());
    netCDF::NcVar t = file.addVar("time", netCDF::ncDouble, time);
    t.putAtt("units", units);
    t.putAtt("calendar", calendar);
    t.putVar(times.data());
    const std::vector<double> rain(times.size(), 0.5);
    file.addVar("P", netCDF::ncDouble, time).putVar(rain.data());
    file.addVar("E", netCDF::ncDouble, time).putVar(rain.data());
    netCDF::NcVar q = file.addVar("Q", netCDF::ncDouble, time);
    q.putAtt("_FillValue", netCDF::ncDouble, -9999.0);
    if (packed) {
      q.putAtt("scale_factor", netCDF::ncDouble, 0.01);
    }
    q.putVar(Q.data());
    return path;
  }
  ~NetcdfFixture() { std::remove(path.c_str()); }
  std::string path = (std::filesystem::temp_directory_path() /
                      ("tamru-forcing-" + std::to_string(getpid()) + ".nc"))
                         .string();
};

std::string errorOf(const NetcdfFixture& fixture) {
  const std::string path = fixture.write();
  try {
    readNetcdfForcing(path, {});
  } catch (const ForcingFormatError& error) {
    return error.problem();
  }
  return "(read)";
}

TEST(NetcdfForcing, ReadsTheSeriesWithFillValuesMissing) {
  NetcdfFixture fixture;
  fixture.units = "hours since 2021-06-01T01:00:00+01:00";
  const Forcing forcing = readNetcdfForcing(fixture.write(), {});
  ASSERT_EQ(forcing.steps(), 3u);
  EXPECT_EQ(formatTime(*forcing.start), "2021-06-01T00:00");
  EXPECT_EQ(forcing.P[2], 0.5);
  EXPECT_EQ(forcing.observed[0], 1.5);
  EXPECT_TRUE(std::isnan(forcing.observed[1]));
  EXPECT_EQ(forcing.observed[2], 0.1);
}

TEST(NetcdfForcing, OtherUnitsOfTimeCount) {
  NetcdfFixture fixture;
  fixture.units = "minutes since 2020-12-31 23:00";
  fixture.times = {60, 120, 180};
  fixture.calendar = "proleptic_gregorian";
  EXPECT_EQ(formatTime(*readNetcdfForcing(fixture.write(), {}).start),
            "2021-01-01T00:00");
}

struct BadNetcdfCase : NamedCase {
  NetcdfFixture (*make)();
  const char* problem;
};

class BadNetcdf : public ::testing::TestWithParam<BadNetcdfCase> {};

TEST_P(BadNetcdf, IsRefusedWithAClearMessage) {
  EXPECT_EQ(errorOf(GetParam().make()), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadNetcdf,
    ::testing::Values(
        BadNetcdfCase{{"ModelCalendar"},
                      [] {
                        NetcdfFixture f;
                        f.calendar = "noleap";
                        return f;
                      },
                      "the calendar \"noleap\" is not read: an hourly series "
                      "needs real dates (standard, gregorian or "
                      "proleptic_gregorian)"},
        BadNetcdfCase{{"JulianDates"},
                      [] {
                        NetcdfFixture f;
                        f.units = "hours since 1500-01-01";
                        return f;
                      },
                      "times before 1582-10-15 in the standard calendar are "
                      "Julian dates, which are not read"},
        BadNetcdfCase{{"Gap"},
                      [] {
                        NetcdfFixture f;
                        f.times = {0, 1, 3};
                        return f;
                      },
                      "time 3: 2021-06-01T03:00 after 2021-06-01T01:00: 1 "
                      "hour is missing; the series must be hourly without "
                      "gaps (time 2)"},
        BadNetcdfCase{{"NotCfUnits"},
                      [] {
                        NetcdfFixture f;
                        f.units = "hours after 2021-06-01";
                        return f;
                      },
                      "the time units \"hours after 2021-06-01\" are not CF "
                      "time units such as \"hours since 2021-06-01 00:00\""},
        BadNetcdfCase{{"Packed"},
                      [] {
                        NetcdfFixture f;
                        f.packed = true;
                        return f;
                      },
                      "the variable \"Q\" is packed (scale_factor, "
                      "add_offset); its values would not be exact: store "
                      "them unpacked"}),
    CaseName());

// A series written as NetCDF reads back with the same times and values.
TEST(SeriesFile, NetcdfRoundTripsThroughTheForcingReader) {
  const std::vector<double> values = {0.1, 1.0 / 3, 2.5};
  const TimePoint start = *parseTime("2021-06-01T00:00");
  const std::vector<NamedSeries> series = {{"P", "mm", "rain", values.data()},
                                           {"E", "mm", "pan", values.data()},
                                           {"Q", "m3/s", "flow", values.data()}};
  NetcdfFixture fixture;
  std::ofstream(fixture.path, std::ios::binary)
      << seriesNetcdf(series, values.size(), start);
  const Forcing forcing = readNetcdfForcing(fixture.path, {});
  EXPECT_EQ(forcing.start, start);
  EXPECT_EQ(forcing.observed, values);
}

TEST(SeriesFile, CsvIsExactAndDated) {
  const std::vector<double> values = {0.1, 1.0 / 3};
  EXPECT_EQ(seriesCsv({{"discharge", "m3/s", "", values.data()}}, 2,
                      parseTime("2021-06-01T23:00")),
            "time,discharge (m3/s)\n2021-06-01T23:00,0.1\n"
            "2021-06-02T00:00,0.3333333333333333\n");
  EXPECT_EQ(seriesCsv({{"discharge", "m3/s", "", values.data()}}, 2,
                      std::nullopt),
            "step,discharge (m3/s)\n1,0.1\n2,0.3333333333333333\n");
}

}  // namespace
}  // namespace tamru
