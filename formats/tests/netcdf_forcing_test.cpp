/*
 * Tests readNetcdfForcing against small NetCDF files that each test writes to the temporary
 * directory and removes afterwards, and also tests the NetCDF and CSV series writers.
 * NetcdfFixture varies the time axis, the calendar and the packing of a double Q. CfFixture lets
 * each case supply callbacks that define P, Q or T, so CF missing-value rules, unsigned types and
 * dimension checks can be probed one variable at a time. errorOf writes a fixture and turns a
 * refusal into the ForcingFormatError's problem text, which the refused tables compare word for
 * word. A fixture's write() must run before its file is read, and its destructor deletes the file.
 */
#include "formats/netcdf_forcing.h"

#include <gtest/gtest.h>
#include <ncDim.h>
#include <ncFile.h>
#include <ncVar.h>
#include <unistd.h>

#include <netcdf.h>

#include <cmath>
#include <functional>
#include <limits>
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
  // CF time units. The reference moment may carry a UTC offset, and the reader applies it.
  std::string units = "hours since 2021-06-01 00:00:00";
  std::string calendar = "standard";
  // Counts in the unit named by units. Values one unit apart make the hourly series the reader
  // requires.
  std::vector<double> times = {0, 1, 2};
  // -9999 matches the _FillValue set in write(), so it reads as a missing observation (NaN).
  std::vector<double> Q = {1.5, -9999, 0.1};
  // When set, write() adds a scale_factor to Q, and the reader refuses a packed variable.
  bool packed = false;

  // Defines the time dimension and the variables time, P, E and Q, then stores the values. P and E
  // get 0.5 at every time. It returns the path, so a call can feed the reader directly.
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
  // A fixture returned by value from a case's make() is destroyed only after the full expression
  // that reads it, so the file outlives the read.
  ~NetcdfFixture() { std::remove(path.c_str()); }
  // The process id keeps concurrent test runs from sharing a file. Within one process every
  // NetcdfFixture uses the same path, and write() replaces the file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("tamru-forcing-" + std::to_string(getpid()) + ".nc"))
                         .string();
};

// The problem a fixture's file is refused for; any fixture with write().
template <class Fixture>
std::string errorOf(const Fixture& fixture) {
  const std::string path = fixture.write();
  try {
    // Empty columns keep the default variable names. Any exception other than ForcingFormatError
    // propagates and fails the test. A file that reads yields "(read)", so the mismatch shows in
    // the expectation.
    readNetcdfForcing(path, {});
  } catch (const ForcingFormatError& error) {
    return error.problem();
  }
  return "(read)";
}

TEST(NetcdfForcing, ReadsTheSeriesWithFillValuesMissing) {
  NetcdfFixture fixture;
  // 01:00+01:00 is 00:00 UTC, so the first time, at offset 0 hours, formats as 2021-06-01T00:00.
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
  // 60 minutes after 23:00 on 31 December is midnight on 1 January. Steps of 60 minutes are
  // hourly, and proleptic_gregorian is an accepted calendar.
  fixture.units = "minutes since 2020-12-31 23:00";
  fixture.times = {60, 120, 180};
  fixture.calendar = "proleptic_gregorian";
  EXPECT_EQ(formatTime(*readNetcdfForcing(fixture.write(), {}).start),
            "2021-01-01T00:00");
}

struct BadNetcdfCase : NamedCase {
  // A plain function pointer, to which the captureless lambdas in the table convert.
  NetcdfFixture (*make)();
  const char* problem;
};

class BadNetcdf : public ::testing::TestWithParam<BadNetcdfCase> {};

TEST_P(BadNetcdf, IsRefusedWithAClearMessage) {
  // make() builds a fresh fixture for each case, so each case rewrites the same temporary path.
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
                        // A reference date before 1582-10-15 makes standard-calendar dates Julian,
                        // which the reader refuses.
                        f.units = "hours since 1500-01-01";
                        return f;
                      },
                      "times before 1582-10-15 in the standard calendar are "
                      "Julian dates, which are not read"},
        BadNetcdfCase{{"Gap"},
                      [] {
                        NetcdfFixture f;
                        // Times are numbered from 1. The third value, 3 hours, is "time 3", and
                        // the missing hour would have been time 2.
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

// A forcing of three hours whose P, Q and T each test defines, type,
// attributes and stored values; E is 0.5 throughout.
struct CfFixture {
  using Define = std::function<void(netCDF::NcFile&, const netCDF::NcDim&)>;
  // By default P is 0.5 at every hour, while Q and T define nothing, so a case states only the
  // variable it changes. A file without Q or T still reads.
  Define P = [](netCDF::NcFile& file, const netCDF::NcDim& time) {
    file.addVar("P", netCDF::ncDouble, time).putVar(halves().data());
  };
  Define Q = [](netCDF::NcFile&, const netCDF::NcDim&) {};
  Define T = [](netCDF::NcFile&, const netCDF::NcDim&) {};

  // Three values, matching the length-3 time dimension that write() defines.
  static std::vector<double> halves() { return {0.5, 0.5, 0.5}; }

  std::string write() const {
    // The NetCDF-4 format is needed for unsigned types such as ncUshort, which the cases use.
    netCDF::NcFile file(path, netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const netCDF::NcDim time = file.addDim("time", 3);
    netCDF::NcVar t = file.addVar("time", netCDF::ncDouble, time);
    // No calendar attribute is written, so every read here also shows that a time without a
    // calendar is accepted.
    t.putAtt("units", "hours since 2021-06-01 00:00");
    const std::vector<double> hours = {0, 1, 2};
    t.putVar(hours.data());
    file.addVar("E", netCDF::ncDouble, time).putVar(halves().data());
    // The callbacks run after time and E exist, in the order P, Q, T, and they may add dimensions
    // of their own.
    P(file, time);
    Q(file, time);
    T(file, time);
    return path;
  }
  ~CfFixture() { std::remove(path.c_str()); }
  std::string path = (std::filesystem::temp_directory_path() /
                      ("tamru-cf-" + std::to_string(getpid()) + ".nc"))
                         .string();
};

// Q of type T with the stored values and, before them, the attributes.
template <typename T>
CfFixture::Define observed(netCDF::NcType type, std::vector<T> stored,
                           std::function<void(netCDF::NcVar&)> attributes =
                               [](netCDF::NcVar&) {}) {
  // Captures type, stored values and attributes by copy, so the callback stays valid after
  // observed() returns. The attributes are set before the values are stored.
  return [=](netCDF::NcFile& file, const netCDF::NcDim& time) {
    netCDF::NcVar q = file.addVar("Q", type, time);
    attributes(q);
    q.putVar(stored.data());
  };
}

// Marks an expected missing value. The tests check it with isnan because NaN compares unequal to
// itself.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

struct CfObservedCase : NamedCase {
  CfFixture::Define Q;
  std::vector<double> observed;  // NaN: no observation
};

class CfObserved : public ::testing::TestWithParam<CfObservedCase> {};

TEST_P(CfObserved, MissingAndUnsignedValuesFollowCf) {
  CfFixture fixture;
  fixture.Q = GetParam().Q;
  const Forcing forcing = readNetcdfForcing(fixture.write(), {});
  ASSERT_EQ(forcing.observed.size(), GetParam().observed.size());
  for (std::size_t k = 0; k < forcing.observed.size(); ++k) {
    const double expected = GetParam().observed[k];
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(forcing.observed[k])) << k;
    } else {
      EXPECT_EQ(forcing.observed[k], expected) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cf, CfObserved,
    ::testing::Values(
        CfObservedCase{{"UshortDefaultFill"},
                       observed<unsigned short>(netCDF::ncUshort,
                                                {3, NC_FILL_USHORT, 7}),
                       {3, none, 7}},
        CfObservedCase{{"FloatDefaultFill"},
                       observed<float>(netCDF::ncFloat,
                                       {1.5f, NC_FILL_FLOAT, 2.0f}),
                       {1.5, none, 2}},
        CfObservedCase{{"IntDefaultFill"},
                       observed<int>(netCDF::ncInt, {NC_FILL_INT, 4, 5}),
                       {none, 4, 5}},
        // Every value of a byte may be data: bytes have no default fill.
        CfObservedCase{{"ByteHasNoDefaultFill"},
                       observed<signed char>(netCDF::ncByte,
                                             {NC_FILL_BYTE, 4, 5}),
                       {-127, 4, 5}},
        CfObservedCase{{"FillValueReplacesTheDefault"},
                       observed<int>(netCDF::ncInt, {NC_FILL_INT, -1, 5},
                                     [](netCDF::NcVar& q) {
                                       // With an explicit _FillValue of -1, that value is missing,
                                       // and the int default fill becomes ordinary data.
                                       q.putAtt("_FillValue", netCDF::ncInt,
                                                -1);
                                     }),
                       {NC_FILL_INT, none, 5}},
        CfObservedCase{{"MissingValues"},
                       observed<double>(netCDF::ncDouble, {-1, 5, -2},
                                        [](netCDF::NcVar& q) {
                                          // missing_value may list several values, and each of
                                          // them reads as missing.
                                          const double values[] = {-1, -2};
                                          q.putAtt("missing_value",
                                                   netCDF::ncDouble, 2,
                                                   values);
                                        }),
                       {none, 5, none}},
        CfObservedCase{{"ValidRange"},
                       observed<double>(netCDF::ncDouble, {-0.5, 100, 100.5},
                                        [](netCDF::NcVar& q) {
                                          // The range is inclusive: 100 is kept, while -0.5 and
                                          // 100.5 are missing.
                                          const double range[] = {0, 100};
                                          q.putAtt("valid_range",
                                                   netCDF::ncDouble, 2, range);
                                        }),
                       {none, 100, none}},
        CfObservedCase{{"ValidMinAndMax"},
                       observed<double>(netCDF::ncDouble, {0.5, 1, 9.5},
                                        [](netCDF::NcVar& q) {
                                          // valid_min and valid_max act like valid_range. 1 is
                                          // kept on the boundary, while 0.5 and 9.5 fall outside.
                                          q.putAtt("valid_min",
                                                   netCDF::ncDouble, 1.0);
                                          q.putAtt("valid_max",
                                                   netCDF::ncDouble, 9.0);
                                        }),
                       {none, 1, none}},
        CfObservedCase{{"UnsignedByte"},
                       observed<signed char>(netCDF::ncByte, {-56, 10, -1},
                                             [](netCDF::NcVar& q) {
                                               // _Unsigned reinterprets the stored bytes: -56 reads
                                               // as 256 - 56 = 200, and -1 reads as 255.
                                               q.putAtt("_Unsigned", "true");
                                             }),
                       {200, 10, 255}},
        // The unsigned type's default fill, 65535, is stored as -1.
        CfObservedCase{{"UnsignedShortDefaultFill"},
                       observed<short>(netCDF::ncShort, {-1, 100, -100},
                                       [](netCDF::NcVar& q) {
                                         // Read as unsigned, -100 becomes 65536 - 100 = 65436.
                                         q.putAtt("_Unsigned", "true");
                                       }),
                       {none, 100, 65436}},
        CfObservedCase{{"UnsignedFillAndRange"},
                       observed<short>(netCDF::ncShort, {-2, 5, -3},
                                       [](netCDF::NcVar& q) {
                                         q.putAtt("_Unsigned", "true");
                                         // Read as unsigned, the fill -2 is 65534.
                                         q.putAtt("_FillValue", netCDF::ncShort,
                                                  short{-2});
                                         // Read as unsigned, this maximum is 65532. So 5 is kept,
                                         // while -3, read as 65533, exceeds the maximum.
                                         q.putAtt("valid_max", netCDF::ncShort,
                                                  short{-4});
                                       }),
                       {none, 5, none}}),
    CaseName());

// A variable `name` of doubles along the time, with a _FillValue of -999.
CfFixture::Define temperature(const std::string& name,
                              std::vector<double> stored) {
  // Captures name and values by copy. -999 is the fill, so a stored -999 reads as NaN.
  return [=](netCDF::NcFile& file, const netCDF::NcDim& time) {
    netCDF::NcVar t = file.addVar(name, netCDF::ncDouble, time);
    t.putAtt("_FillValue", netCDF::ncDouble, -999.0);
    t.putVar(stored.data());
  };
}

struct CfTemperatureCase : NamedCase {
  CfFixture::Define T;
  // Mapping text for parseForcingColumns. "T=tair" reads T from the variable tair, and an empty
  // text keeps the default names.
  const char* columns;
  std::vector<double> expected;  // NaN: missing; empty: no T
};

class CfTemperature : public ::testing::TestWithParam<CfTemperatureCase> {};

TEST_P(CfTemperature, IsReadWithItsMissingValuesNaN) {
  CfFixture fixture;
  fixture.T = GetParam().T;
  const Forcing forcing = readNetcdfForcing(
      fixture.write(), parseForcingColumns(GetParam().columns));
  const std::vector<double>& expected = GetParam().expected;
  // Asserting the size first keeps the loop from indexing past a short T.
  ASSERT_EQ(forcing.T.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (std::isnan(expected[k])) {
      EXPECT_TRUE(std::isnan(forcing.T[k])) << k;
    } else {
      EXPECT_EQ(forcing.T[k], expected[k]) << k;
    }
  }
}

// A stored NaN stays NaN. When the mapping names tair but the file holds only T, no temperature is
// read at all, so T is empty.
INSTANTIATE_TEST_SUITE_P(
    Cf, CfTemperature,
    ::testing::Values(
        CfTemperatureCase{{"None"}, CfFixture{}.T, "", {}},
        CfTemperatureCase{{"FillValueMissing"},
                          temperature("T", {-2.5, -999, 31}),
                          "",
                          {-2.5, none, 31}},
        CfTemperatureCase{{"MappedName"},
                          temperature("tair", {4, 5, none}),
                          "T=tair",
                          {4, 5, none}},
        CfTemperatureCase{{"MappedNameAbsent"},
                          temperature("T", {4, 5, 6}),
                          "T=tair",
                          {}}),
    CaseName());

TEST(NetcdfForcing, TemperatureAlongAnotherDimensionIsRefused) {
  CfFixture fixture;
  // The station dimension has the same length as time, 3, so the refusal rests on which dimension
  // T lies along, not on its length.
  fixture.T = [](netCDF::NcFile& file, const netCDF::NcDim&) {
    file.addVar("T", netCDF::ncDouble, file.addDim("station", 3))
        .putVar(CfFixture::halves().data());
  };
  EXPECT_EQ(errorOf(fixture),
            "the variable \"T\" must lie along the time's one dimension "
            "\"time\" (3 hours), not along \"station\" (3)");
}

struct CfRefusedCase : NamedCase {
  CfFixture::Define P;
  const char* problem;
};

class CfRefused : public ::testing::TestWithParam<CfRefusedCase> {};

// Each refusal names the variable. Missing or negative values also name the time by its 1-based
// number and its moment, so the second value is time 2 at 01:00.
TEST_P(CfRefused, NamesTheVariableAndTheTime) {
  CfFixture fixture;
  fixture.P = GetParam().P;
  EXPECT_EQ(errorOf(fixture), GetParam().problem);
}

// P stored as floats, with optional attributes set before the values.
CfFixture::Define precipitation(std::vector<float> stored,
                                std::function<void(netCDF::NcVar&)>
                                    attributes = [](netCDF::NcVar&) {}) {
  return [=](netCDF::NcFile& file, const netCDF::NcDim& time) {
    netCDF::NcVar p = file.addVar("P", netCDF::ncFloat, time);
    attributes(p);
    p.putVar(stored.data());
  };
}

// A missing P, whether the float default fill or a value above valid_max, is refused, unlike a
// missing Q. TwoDimensions lists every dimension with its length, and a scalar P has no dimension
// to list.
INSTANTIATE_TEST_SUITE_P(
    Cf, CfRefused,
    ::testing::Values(
        CfRefusedCase{{"DefaultFill"},
                      precipitation({0.5f, NC_FILL_FLOAT, 0.5f}),
                      "time 2 (2021-06-01T01:00): P is missing; only observed "
                      "discharge may be"},
        CfRefusedCase{{"AboveValidMax"},
                      precipitation({0.5f, 0.5f, 200.0f},
                                    [](netCDF::NcVar& p) {
                                      p.putAtt("valid_max", netCDF::ncFloat,
                                               100.0f);
                                    }),
                      "time 3 (2021-06-01T02:00): P is missing; only observed "
                      "discharge may be"},
        CfRefusedCase{{"Negative"},
                      precipitation({0.5f, -0.5f, 0.5f}),
                      "time 2 (2021-06-01T01:00): P is negative"},
        CfRefusedCase{{"AlongAnotherDimension"},
                      [](netCDF::NcFile& file, const netCDF::NcDim&) {
                        const netCDF::NcDim station =
                            file.addDim("station", 3);
                        file.addVar("P", netCDF::ncDouble, station)
                            .putVar(CfFixture::halves().data());
                      },
                      "the variable \"P\" must lie along the time's one "
                      "dimension \"time\" (3 hours), not along \"station\" "
                      "(3)"},
        CfRefusedCase{{"TwoDimensions"},
                      [](netCDF::NcFile& file, const netCDF::NcDim& time) {
                        const netCDF::NcDim station =
                            file.addDim("station", 1);
                        file.addVar("P", netCDF::ncDouble, {time, station})
                            .putVar(CfFixture::halves().data());
                      },
                      "the variable \"P\" must lie along the time's one "
                      "dimension \"time\" (3 hours), not along \"time\" (3), "
                      "\"station\" (1)"},
        CfRefusedCase{{"AScalar"},
                      [](netCDF::NcFile& file, const netCDF::NcDim&) {
                        const double half = 0.5;
                        file.addVar("P", netCDF::ncDouble).putVar(&half);
                      },
                      "the variable \"P\" must lie along the time's one "
                      "dimension \"time\" (3 hours), not a single value"}),
    CaseName());

// The netCDF library's messages name its own source file and line; people
// are told the file and the reason alone.
TEST(NetcdfForcing, UnreadableFileNamesTheReasonAlone) {
  // A CSV header written under a .nc name gives a readable file that is not NetCDF.
  const std::string path = ::testing::TempDir() + "tamru-not-netcdf-" +
                           std::to_string(getpid()) + ".nc";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // reads.
  std::ofstream(path) << "time,P,E\n";
  // what() starts with the path and ends with the library's reason. The second path never exists,
  // so it gives the system's no-such-file reason.
  for (const auto& [file, message] :
       {std::pair{path, path + ": cannot read as NetCDF: NetCDF: Unknown "
                               "file format"},
        std::pair{path + ".gone", path + ".gone: cannot read as NetCDF: No "
                                         "such file or directory"}}) {
    try {
      readNetcdfForcing(file, {});
      // Reached only when the read does not throw.
      ADD_FAILURE() << file;
    } catch (const ForcingFormatError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
  std::remove(path.c_str());
}

// A series written as NetCDF reads back with the same times and values.
TEST(SeriesFile, NetcdfRoundTripsThroughTheForcingReader) {
  const std::vector<double> values = {0.1, 1.0 / 3, 2.5};
  const TimePoint start = *parseTime("2021-06-01T00:00");
  // Each NamedSeries points at values, which must outlive the series; all three series share the
  // same values.
  const std::vector<NamedSeries> series = {{"P", "mm", "rain", values.data()},
                                           {"E", "mm", "pan", values.data()},
                                           {"Q", "m3/s", "flow", values.data()}};
  NetcdfFixture fixture;
  // seriesNetcdf returns the file's bytes. They are written in binary over the fixture's path, so
  // the fixture's destructor removes them.
  std::ofstream(fixture.path, std::ios::binary)
      << seriesNetcdf(series, values.size(), start);
  const Forcing forcing = readNetcdfForcing(fixture.path, {});
  EXPECT_EQ(forcing.start, start);
  // Exact equality, 1/3 included, shows the values pass through the file unchanged. Q comes back
  // as the forcing's observed series.
  EXPECT_EQ(forcing.observed, values);
}

TEST(SeriesFile, CsvIsExactAndDated) {
  const std::vector<double> values = {0.1, 1.0 / 3};
  // With a start time, the first column holds hourly dates across midnight. Each header is the
  // name with its unit in parentheses, and 1/3 is written with 16 significant digits.
  EXPECT_EQ(seriesCsv({{"discharge", "m3/s", "", values.data()}}, 2,
                      parseTime("2021-06-01T23:00")),
            "time,discharge (m3/s)\n2021-06-01T23:00,0.1\n"
            "2021-06-02T00:00,0.3333333333333333\n");
  // Without a start, the first column counts steps from 1.
  EXPECT_EQ(seriesCsv({{"discharge", "m3/s", "", values.data()}}, 2,
                      std::nullopt),
            "step,discharge (m3/s)\n1,0.1\n2,0.3333333333333333\n");
}

}  // namespace
}  // namespace tamru
