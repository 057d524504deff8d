/*
 * Tests the CSV forcing reader. It covers header lookup by default or mapped names, values read
 * exactly as NumberReader reads them, optional temperature and evaporation columns, and missing
 * observations as NaN. It also pins the exact message for each malformed file, checks that time
 * zoning is kept from the written times, and checks that reading a file in blocks equals reading
 * the whole text. The last tests cover the bounds on line length and on memory. Most checks
 * compare whole error strings, so any change to a message's wording must be made here too. The
 * parametrised tables are NamedCase rows named through CaseName.
 */
#include "formats/csv_forcing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/hourly_time.h"
#include "formats/tests/memory_file.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// Every expected message starts with data.csv, the name passed here; the default columns apply
// unless others are given.
Forcing parse(const std::string& text, const ForcingColumns& columns = {}) {
  return parseCsvForcing(text, "data.csv", columns);
}

// Returns the ForcingFormatError message, or "(read)" when parsing succeeds, so that one string
// comparison checks either outcome; any other exception fails the test.
std::string errorOf(const std::string& text,
                    const ForcingColumns& columns = {}) {
  try {
    parse(text, columns);
  } catch (const ForcingFormatError& error) {
    return error.what();
  }
  return "(read)";
}

// Covers a CRLF ending, a space in place of T in the time, and a trailing blank line that is
// skipped. start comes from the first row.
TEST(CsvForcing, ReadsTheSeriesAndTheFirstTime) {
  const Forcing forcing = parse(
      "time,P,E,Q\n"
      "2021-06-01T00:00,1.5,0.25,3\n"
      "2021-06-01 01:00,0,0.5,2.75\r\n"
      "\n");
  ASSERT_EQ(forcing.steps(), 2u);
  EXPECT_EQ(forcing.P, (std::vector<double>{1.5, 0}));
  EXPECT_EQ(forcing.E0, (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(forcing.observed, (std::vector<double>{3, 2.75}));
  EXPECT_EQ(formatTime(*forcing.start), "2021-06-01T00:00");
}

// The same text reads to the same double as in data.txt, digits that need
// correct rounding included.
TEST(CsvForcing, ValuesAreTheNumberReadersDoubles) {
  // These values include one below the normal double range, a leading plus sign and more digits
  // than a double holds.
  const char* const values[] = {"0.1", "2.675", "1e-320", "9007199254740993",
                                "0.30000000000000004441", "+7.5e2",
                                "123456789012345678901234567890"};
  for (const char* value : values) {
    const Forcing forcing = parse(std::string("time,P,E,Q\n2021-01-01T00:00,") +
                                  value + "," + value + "," + value + "\n");
    // The reference double comes from NumberReader reading the same text from an in-memory file.
    MemoryFile file(value);
    NumberReader reader(file.get());
    double expected = 0;
    ASSERT_TRUE(reader.read(expected)) << value;
    EXPECT_EQ(forcing.P[0], expected) << value;
    EXPECT_EQ(forcing.observed[0], expected) << value;
  }
}

TEST(CsvForcing, ColumnsByNameInAnyOrderOthersLeftAlone) {
  // Each pair is series=column. The header also holds an unmapped station column, and a quoted
  // "date" that still matches.
  ForcingColumns columns = parseForcingColumns("time=date,P=rain,Q=flow,E=pet");
  const Forcing forcing = parse(
      "station,flow,pet,\"date\",rain\n"
      "x,4,0.5,2021-06-01T00:00,2\n",
      columns);
  EXPECT_EQ(forcing.P[0], 2);
  EXPECT_EQ(forcing.E0[0], 0.5);
  EXPECT_EQ(forcing.observed[0], 4);
}

TEST(CsvForcing, WithoutAnObservedColumnEveryObservationIsMissing) {
  const Forcing forcing = parse("time,P,E\n2021-06-01T00:00,1,0\n");
  // With no Q column the observed series still has one entry per row, each NaN.
  EXPECT_TRUE(std::isnan(forcing.observed[0]));
}

struct TemperatureCase : NamedCase {
  const char* text;
  const char* columns;
  std::vector<double> T;  // NaN where missing; empty: no T
};

class CsvTemperature : public ::testing::TestWithParam<TemperatureCase> {};

// T is read as written, below zero too; a missing one is NaN (for its
// user to refuse), and the other series are the same with T or without.
TEST_P(CsvTemperature, IsReadWhenPresent) {
  const TemperatureCase& c = GetParam();
  const Forcing forcing = parse(c.text, parseForcingColumns(c.columns));
  ASSERT_EQ(forcing.T.size(), c.T.size());
  for (std::size_t k = 0; k < c.T.size(); ++k) {
    // NaN never equals itself, so an expected missing value is checked with isnan rather than
    // EXPECT_EQ.
    if (std::isnan(c.T[k])) {
      EXPECT_TRUE(std::isnan(forcing.T[k])) << k;
    } else {
      EXPECT_EQ(forcing.T[k], c.T[k]) << k;
    }
  }
  // P and E are the same in every case, whether T is present or not.
  EXPECT_EQ(forcing.P, (std::vector<double>{1, 0}));
  EXPECT_EQ(forcing.E0, (std::vector<double>{0.25, 0.5}));
}

// Marks an expected missing T in the table below.
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// In the mapped case the file also holds a column literally named T, which is ignored in favour of
// tair. -0 is compared only with ==, so it cannot be told from 0. NA, an empty last cell and a NaN
// padded with spaces all read as missing.
INSTANTIATE_TEST_SUITE_P(
    Columns, CsvTemperature,
    ::testing::Values(
        TemperatureCase{{"None"},
                        "time,P,E\n2021-06-01T00:00,1,0.25\n"
                        "2021-06-01T01:00,0,0.5\n",
                        "",
                        {}},
        TemperatureCase{{"ByDefaultName"},
                        "time,P,E,Q,T\n2021-06-01T00:00,1,0.25,3,-2.5\n"
                        "2021-06-01T01:00,0,0.5,3,0.1\n",
                        "",
                        {-2.5, 0.1}},
        TemperatureCase{{"MappedNameTheDefaultLeftAlone"},
                        "T,tair,P,E,time\n9,-0,1,0.25,2021-06-01T00:00\n"
                        "9,12,0,0.5,2021-06-01T01:00\n",
                        "T=tair",
                        {-0.0, 12}},
        TemperatureCase{{"MissingInside"},
                        "time,P,E,T\n2021-06-01T00:00,1,0.25,NA\n"
                        "2021-06-01T01:00,0,0.5,\n",
                        "",
                        {missing, missing}},
        TemperatureCase{{"MissingAmongValues"},
                        "time,P,E,T\n2021-06-01T00:00,1,0.25, NaN \n"
                        "2021-06-01T01:00,0,0.5,-40\n",
                        "",
                        {missing, -40}}),
    CaseName());

// E may be left out only when asked (its evaporation computed from T
// instead); a row then holds P, Q and T.
TEST(CsvForcing, EvaporationIsRequiredUnlessOptional) {
  const std::string text = "time,P,T\n2021-06-01T00:00,1,5\n";
  EXPECT_EQ(errorOf(text), "data.csv: line 1: the header has no column \"E\" "
                           "(header: time,P,T; other names go with --columns)");
  ForcingColumns columns;
  columns.evaporationOptional = true;
  // The fourth argument is the memory limit in bytes. 24 holds exactly this one row: P, Q and T at
  // 8 bytes each, with no E counted.
  const Forcing forcing = parseCsvForcing(text, "data.csv", columns, 24);
  EXPECT_TRUE(forcing.E0.empty());
  EXPECT_EQ(forcing.P, std::vector<double>{1});
  EXPECT_EQ(forcing.T, std::vector<double>{5});
  // With the flag set, an E column that is present is still read.
  EXPECT_EQ(parseCsvForcing("time,P,E\n2021-06-01T00:00,1,0.5\n", "data.csv",
                            columns)
                .E0,
            std::vector<double>{0.5});
}

// Missing observations: NaN for empty, NA and NaN; a negative value is
// kept as written, which the scores leave out alike.
TEST(CsvForcing, MissingObservations) {
  const Forcing forcing = parse(
      "time,P,E,Q\n"
      "2021-06-01T00:00,0,0,\n"
      "2021-06-01T01:00,0,0,NA\n"
      "2021-06-01T02:00,0,0, NaN \n"
      "2021-06-01T03:00,0,0,-999\n");
  EXPECT_TRUE(std::isnan(forcing.observed[0]));
  EXPECT_TRUE(std::isnan(forcing.observed[1]));
  EXPECT_TRUE(std::isnan(forcing.observed[2]));
  EXPECT_EQ(forcing.observed[3], -999);
}

struct BadCsvCase : NamedCase {
  const char* text;
  const char* message;
};

class BadCsv : public ::testing::TestWithParam<BadCsvCase> {};

TEST_P(BadCsv, IsRefusedNamingTheLine) {
  EXPECT_EQ(errorOf(GetParam().text), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadCsv,
    ::testing::Values(
        BadCsvCase{{"OneHourMissing"},
                   "time,P,E,Q\n2021-06-01T00:00,0,0,1\n"
                   "2021-06-01T02:00,0,0,1\n",
                   "data.csv: line 3: 2021-06-01T02:00 after "
                   "2021-06-01T00:00: 1 hour is missing; the series must be "
                   "hourly without gaps (line 2)"},
        BadCsvCase{{"Duplicate"},
                   "time,P,E,Q\n2021-06-01T00:00,0,0,1\n"
                   "2021-06-01T00:00,0,0,1\n",
                   "data.csv: line 3: 2021-06-01T00:00 repeats the time "
                   "before it (line 2)"},
        BadCsvCase{{"Backwards"},
                   "time,P,E,Q\n2021-06-01T05:00,0,0,1\n"
                   "2021-06-01T04:00,0,0,1\n",
                   "data.csv: line 3: 2021-06-01T04:00 after "
                   "2021-06-01T05:00: the time goes back (line 2)"},
        BadCsvCase{{"HalfHour"},
                   "time,P,E,Q\n2021-06-01T00:00,0,0,1\n"
                   "2021-06-01T00:30,0,0,1\n",
                   "data.csv: line 3: 2021-06-01T00:30 after "
                   "2021-06-01T00:00: not one hour apart; the series must be "
                   "hourly (line 2)"},
        BadCsvCase{{"MissingPrecipitation"},
                   "time,P,E,Q\n2021-06-01T00:00,NA,0,1\n",
                   "data.csv: line 2: P is missing; only observed discharge "
                   "may be"},
        BadCsvCase{{"NegativeEvaporation"},
                   "time,P,E,Q\n2021-06-01T00:00,0,-1,1\n",
                   "data.csv: line 2: E is negative"},
        BadCsvCase{{"UnreadableTemperature"},
                   "time,P,E,T\n2021-06-01T00:00,0,0,warm\n",
                   "data.csv: line 2: T \"warm\" could not be read: not a "
                   "number"},
        BadCsvCase{{"UnreadableValue"},
                   "time,P,E,Q\n2021-06-01T00:00,1.5mm,0,1\n",
                   "data.csv: line 2: P \"1.5mm\" could not be read: not a "
                   "number"},
        BadCsvCase{{"BadTime"}, "time,P,E,Q\n01/06/2021 00:00,0,0,1\n",
                   "data.csv: line 2: the time \"01/06/2021 00:00\" is not "
                   "an ISO 8601 time such as 2021-06-01T00:00"},
        BadCsvCase{{"ShortRow"}, "time,P,E,Q\n2021-06-01T00:00,0\n",
                   "data.csv: line 2: has 2 cells, the header has 4; every "
                   "row needs the header's cells"},
        // Decimal commas would shift the values: P = 0, E = 7 here.
        BadCsvCase{{"DecimalCommas"},
                   "time,P,E,Q\n2021-06-01T00:00,0,7,0,00,0,1113\n",
                   "data.csv: line 2: has 7 cells, the header has 4; every "
                   "row needs the header's cells (numbers written with a "
                   "decimal comma, 0,5 for 0.5, are the likely cause: write "
                   "them with a decimal point)"},
        BadCsvCase{{"ExtraTextCell"},
                   "time,P,E,Q\n2021-06-01T00:00,0,0,1,note\n",
                   "data.csv: line 2: has 5 cells, the header has 4; every "
                   "row needs the header's cells"},
        BadCsvCase{{"TrailingComma"},
                   "time,P,E,Q\n2021-06-01T00:00,0,0,1\n"
                   "2021-06-01T01:00,0,0,1,\n",
                   "data.csv: line 3: has 5 cells, the header has 4; every "
                   "row needs the header's cells"},
        BadCsvCase{{"OffsetAfterNone"},
                   "time,P,E,Q\n2021-06-01T00:00,0,0,1\n\n"
                   "2021-06-01T01:00Z,0,0,1\n",
                   "data.csv: line 4: 2021-06-01T01:00Z has an offset, the "
                   "times before it have none: a file's times carry an "
                   "offset (or Z) all or none (line 2)"},
        BadCsvCase{{"NoneAfterOffset"},
                   "time,P,E,Q\n2021-06-01T00:00+01:00,0,0,1\n"
                   "2021-06-01T00:00,0,0,1\n",
                   "data.csv: line 3: 2021-06-01T00:00 has no offset, the "
                   "times before it have one: a file's times carry an offset "
                   "(or Z) all or none (line 2)"},
        BadCsvCase{{"NoColumn"}, "date,P,E,Q\n",
                   "data.csv: line 1: the header has no column \"time\" "
                   "(header: date,P,E,Q; other names go with --columns)"},
        BadCsvCase{{"NoRow"}, "time,P,E,Q\n",
                   "data.csv: no row of data after the header"},
        BadCsvCase{{"Empty"}, "", "data.csv: line 1: no header"}),
    CaseName());

// A file longer than the reader's block: lines cut at a block's end read
// as the same values as the whole text, and the last line needs no line
// end.
TEST(CsvForcing, FileReadInBlocksEqualsTheWholeText) {
  // 40000 hourly rows come to more than 1 MiB of text, so reading the file must cross block
  // boundaries.
  std::string text = "time,P,E,Q\n";
  const TimePoint start = *parseTime("2000-01-01T00:00");
  for (std::size_t step = 1; step <= 40000; ++step) {
    text += formatTime(timeOfStep(start, step)) + "," +
            std::to_string(step % 7) + ".25,0." + std::to_string(step % 13) +
            "," + std::to_string(step) + "e-3\n";
  }
  // Drops the final newline so that the last row ends at the end of the file.
  text.pop_back();
  // The process id in the name keeps concurrent test runs from sharing one file.
  const std::string path =
      ::testing::TempDir() + "tamru-blocks-" + std::to_string(getpid()) +
      ".csv";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  const Forcing fromFile = readCsvForcing(path, {});
  const Forcing fromText = parse(text);
  std::remove(path.c_str());
  ASSERT_EQ(fromFile.steps(), 40000u);
  EXPECT_EQ(fromFile.P, fromText.P);
  EXPECT_EQ(fromFile.E0, fromText.E0);
  EXPECT_EQ(fromFile.observed, fromText.observed);
  // Step 40000 wrote Q as 40000e-3, so the last observation must be 40.
  EXPECT_EQ(fromFile.observed.back(), 40.0);
}

struct ZoningCase : NamedCase {
  const char* times[2];
  TimeZoning zoning;
  const char* shownStart;  // the start in the series' own offset
};

class CsvZoning : public ::testing::TestWithParam<ZoningCase> {};

// How the times are written is kept: the periods on them must be written
// alike. Offsets may change (summer time) as long as the hours follow.
TEST_P(CsvZoning, IsKeptWithTheSeries) {
  const ZoningCase& c = GetParam();
  const Forcing forcing = parse(std::string("time,P,E,Q\n") + c.times[0] +
                                ",0,0,1\n" + c.times[1] + ",0,0,1\n");
  EXPECT_EQ(forcing.zoning, c.zoning);
  // formatWrittenTime shows the start in the zoning and offset kept from the file.
  EXPECT_EQ(formatWrittenTime({*forcing.start, forcing.zoning, forcing.offset}),
            c.shownStart);
}

// Z together with +00:00 still counts as utc. Z followed by +02:00 counts as offset, and the start
// 00:00Z is shown as 02:00+02:00. In SummerTimeEnds, 02:00+02:00 and then 02:00+01:00 are one hour
// apart, so the repeated clock time is accepted.
INSTANTIATE_TEST_SUITE_P(
    Times, CsvZoning,
    ::testing::Values(
        ZoningCase{{"None"},
                   {"2021-06-01T00:00", "2021-06-01T01:00"},
                   TimeZoning::local,
                   "2021-06-01T00:00"},
        ZoningCase{{"Utc"},
                   {"2021-06-01T00:00Z", "2021-06-01T01:00+00:00"},
                   TimeZoning::utc,
                   "2021-06-01T00:00Z"},
        ZoningCase{{"OffsetAfterUtc"},
                   {"2021-06-01T00:00Z", "2021-06-01T03:00+02:00"},
                   TimeZoning::offset,
                   "2021-06-01T02:00+02:00"},
        ZoningCase{{"SummerTimeEnds"},
                   {"2021-10-31T02:00+02:00", "2021-10-31T02:00+01:00"},
                   TimeZoning::offset,
                   "2021-10-31T02:00+02:00"}),
    CaseName());

// A byte-order mark, as spreadsheet programs write one, is no part of the
// first column's name.
TEST(CsvForcing, ByteOrderMarkIsNoPartOfTheHeader) {
  const Forcing forcing =
      parse("\xEF\xBB\xBFtime,P,E,Q\n2021-06-01T00:00,1,0,2\n");
  EXPECT_EQ(forcing.P, std::vector<double>{1});
  EXPECT_EQ(errorOf("time,P,E,Q\n\xEF\xBB\xBF" "2021-06-01T00:00,1,0,2\n"),
            "data.csv: line 2: the time \"\xEF\xBB\xBF" "2021-06-01T00:00\" "
            "is not an ISO 8601 time such as 2021-06-01T00:00");
}

// Same as errorOf, but reads through the file path and its block reader.
std::string fileErrorOf(const std::string& path) {
  try {
    readCsvForcing(path, {});
  } catch (const ForcingFormatError& error) {
    return error.what();
  }
  return "(read)";
}

// A line that never ends is refused at the limit, not when memory runs
// out; a line one byte shorter than the limit, and its line end, is read.
TEST(CsvForcing, LineLengthIsBounded) {
  // /dev/zero never yields a newline, so reading must stop at the 1048576-byte limit rather than
  // grow without end.
  EXPECT_EQ(fileErrorOf("/dev/zero"),
            "/dev/zero: line 1: no line end within 1048576 bytes, the "
            "longest a CSV forcing's line may be; is it a CSV file?");
  const std::string path = ::testing::TempDir() + "tamru-long-" +
                           std::to_string(getpid()) + ".csv";
  const std::string row = "2021-06-01T00:00,1,0,";
  // The second line is length bytes before its newline. With maxCsvLineBytes - 1, the line and its
  // newline just fit; with maxCsvLineBytes the line is refused.
  for (const std::size_t length : {maxCsvLineBytes - 1, maxCsvLineBytes}) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string text = "time,P,E,Q\n" + row +
                             std::string(length - row.size() - 1, '0') +
                             "1\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    EXPECT_EQ(fileErrorOf(path),
              length < maxCsvLineBytes
                  ? "(read)"
                  : path + ": line 2: no line end within 1048576 bytes, "
                           "the longest a CSV forcing's line may be; is it a "
                           "CSV file?");
  }
  std::remove(path.c_str());
}

struct MemoryCase : NamedCase {
  const char* text;  // two rows
  std::uint64_t twoRows;  // the bytes two rows take
  const char* refusal;  // with a byte less
};

class CsvMemory : public ::testing::TestWithParam<MemoryCase> {};

// Rows are held in memory, a double for each series read (P, E, Q even
// when absent, and T when present): as many as the memory holds are read,
// one more is refused at its line.
TEST_P(CsvMemory, BoundsTheRows) {
  const MemoryCase& c = GetParam();
  // twoRows is two rows of doubles. Three series give 3 × 8 × 2 = 48 bytes; with T, four series
  // give 4 × 8 × 2 = 64.
  EXPECT_EQ(parseCsvForcing(c.text, "data.csv", {}, c.twoRows).steps(), 2u);
  try {
    parseCsvForcing(c.text, "data.csv", {}, c.twoRows - 1);
    // Fails the test if the limit one byte short is accepted.
    ADD_FAILURE();
  } catch (const ForcingFormatError& error) {
    EXPECT_STREQ(error.what(), c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CsvMemory,
    ::testing::Values(
        MemoryCase{{"ThreeSeries"},
                   "time,P,E,Q\n2021-06-01T00:00,0,0,1\n\n"
                   "2021-06-01T01:00,0,0,1\n",
                   48,
                   "data.csv: line 4: more rows than memory holds (47 bytes, "
                   "24 a row)"},
        MemoryCase{{"WithTemperature"},
                   "time,P,E,T\n2021-06-01T00:00,0,0,1\n"
                   "2021-06-01T01:00,0,0,1\n",
                   64,
                   "data.csv: line 3: more rows than memory holds (63 bytes, "
                   "32 a row)"}),
    CaseName());

TEST(CsvForcing, ColumnMapErrors) {
  // rain=P names no series on the left, and P= gives no column; both are refused. An empty map
  // keeps the default names.
  EXPECT_THROW(parseForcingColumns("rain=P"), ForcingFormatError);
  EXPECT_THROW(parseForcingColumns("P="), ForcingFormatError);
  EXPECT_EQ(parseForcingColumns("").Q, "Q");
}

struct ColumnMapCase : NamedCase {
  const char* text;
  const char* message;  // empty: read
};

class ColumnMap : public ::testing::TestWithParam<ColumnMapCase> {};

TEST_P(ColumnMap, GivesEverySeriesItsOwnColumn) {
  std::string message;
  try {
    parseForcingColumns(GetParam().text);
  } catch (const ForcingFormatError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, GetParam().message);
}

// Swapped shows that the check is on the final mapping, not on each pair: P=E is accepted once E
// moves to column P.
INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnMap,
    ::testing::Values(
        ColumnMapCase{{"OntoADefault"}, "P=E",
                      "the columns map P and E to one column \"E\": each "
                      "series needs its own (e.g. P=rain,E=pet)"},
        ColumnMapCase{{"TwoOntoOne"}, "P=x,Q=x",
                      "the columns map P and Q to one column \"x\": each "
                      "series needs its own (e.g. P=rain,E=pet)"},
        ColumnMapCase{{"TimeOntoASeries"}, "time=Q",
                      "the columns map time and Q to one column \"Q\": each "
                      "series needs its own (e.g. P=rain,E=pet)"},
        ColumnMapCase{{"Swapped"}, "P=E,E=P", ""}),
    CaseName());

}  // namespace
}  // namespace tamru
