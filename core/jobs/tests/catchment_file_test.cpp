/*
 * Checks parseCatchment, which reads a catchment's area and unit-hydrograph ordinates from keyword
 * text, and readCatchmentFile, which reads such text from a file. Good texts give their numbers:
 * the keywords may come in either order, and the ordinates may start on the keyword's line or on
 * the next one and run on over blank and comment lines until the next keyword. Bad texts throw
 * CatchmentError, whose message starts with the file's name and, for a fault on a line, that
 * line's number counted from 1.
 */
#include "core/jobs/catchment_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// A text together with the area and ordinates it must give.
struct GoodCase : NamedCase {
  const char* text;
  double area;
  std::vector<double> unitHydrograph;
};

class GoodCatchmentFile : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCatchmentFile, GivesItsAreaAndOrdinates) {
  // The name c.txt is only used in messages; no file is read.
  const Catchment catchment = parseCatchment(GetParam().text, "c.txt");
  EXPECT_EQ(catchment.area, GetParam().area);
  EXPECT_EQ(catchment.unitHydrograph, GetParam().unitHydrograph);
}

// Among the good texts: a number with a sign and an exponent, a missing final newline, a comment
// after numbers, and a line ending in a carriage return.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodCatchmentFile,
    ::testing::Values(
        GoodCase{{"OneLineEach"},
                 "area 51.47\nunitHydrograph 0 460.5 140.5\n",
                 51.47,
                 {0, 460.5, 140.5}},
        GoodCase{{"OneOrdinate"}, "unitHydrograph 36\narea +3.6e0", 3.6, {36}},
        // Blank and comment lines do not end the ordinates; a keyword does.
        GoodCase{{"OrdinatesGoOnOverLines"},
                 "# catchment\nunitHydrograph 0 1 # lags 0, 1\n  2 3\n\n"
                 "# more\n4\r\narea 2\n",
                 2,
                 {0, 1, 2, 3, 4}},
        GoodCase{{"OrdinatesStartOnTheNextLine"},
                 "area 12.5\nunitHydrograph\n120.4 60.2\n20.1",
                 12.5,
                 {120.4, 60.2, 20.1}}),
    CaseName());

struct BadCase : NamedCase {
  const char* text;
  const char* message;
};

class BadCatchmentFile : public ::testing::TestWithParam<BadCase> {};

// Only CatchmentError is caught: any other exception fails the test, and so does none at all.
TEST_P(BadCatchmentFile, IsRefusedWithItsMessage) {
  try {
    parseCatchment(GetParam().text, "c.txt");
    ADD_FAILURE() << "no error";
  } catch (const CatchmentError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

// One message for every missing part, including an ordinate list that holds only a comment.
constexpr const char* needsBoth =
    "c.txt: needs an area and at least one unit-hydrograph ordinate";
constexpr const char* positiveArea =
    "c.txt: line 1: area needs one positive number (km²)";

INSTANTIATE_TEST_SUITE_P(
    Table, BadCatchmentFile,
    ::testing::Values(
        BadCase{{"Empty"}, "", needsBoth},
        BadCase{{"NoArea"}, "unitHydrograph 1 2", needsBoth},
        BadCase{{"NoUnitHydrograph"}, "area 5", needsBoth},
        BadCase{{"NoOrdinate"}, "area 5\nunitHydrograph # none\n", needsBoth},
        BadCase{{"AreaZero"}, "area 0\nunitHydrograph 1", positiveArea},
        BadCase{{"AreaWithoutNumber"}, "area\nunitHydrograph 1", positiveArea},
        BadCase{{"AreaNotANumber"},
                "area nan\nunitHydrograph 1",
                "c.txt: line 1: \"nan\" is not a finite number"},
        BadCase{{"OrdinateNotANumber"},
                "area 1\nunitHydrograph 1 2,5",
                "c.txt: line 2: \"2,5\" is not a finite number"},
        BadCase{{"JunkOnAContinuationLine"},
                "area 1\nunitHydrograph 1\n\n2 x",
                "c.txt: line 4: \"x\" is not a finite number"},
        BadCase{{"AreaTwice"},
                "area 1\nunitHydrograph 1\narea 2",
                "c.txt: line 3: \"area\" is not expected here: give area and "
                "unitHydrograph once each"},
        BadCase{{"UnitHydrographTwice"},
                "unitHydrograph 1\nunitHydrograph 2\narea 2",
                "c.txt: line 2: \"unitHydrograph\" is not expected here: give "
                "area and unitHydrograph once each"},
        BadCase{{"KeywordsAreCaseSensitive"},
                "Area 1\nunitHydrograph 1",
                "c.txt: line 1: \"Area\" is not expected here: give area and "
                "unitHydrograph once each"},
        BadCase{{"NegativeOrdinate"},
                "area 1\nunitHydrograph 0 5 -0.5",
                "c.txt: line 2: the unit-hydrograph ordinate -0.5 is outside "
                "its domain [0, inf)"},
        BadCase{{"NegativeOrdinateOnAContinuationLine"},
                "area 1\nunitHydrograph 0 5\n# more\n2 -1e-300",
                "c.txt: line 4: the unit-hydrograph ordinate -1e-300 is "
                "outside its domain [0, inf)"},
        BadCase{{"NumbersAfterTheArea"},
                "area 1\n2 3\nunitHydrograph 1",
                "c.txt: line 2: \"2\" is not expected here: give area and "
                "unitHydrograph once each"}),
    CaseName());

// The message ends with the system's reason for the failed open.
TEST(CatchmentFile, MissingFileIsRefusedWithTheSystemsReason) {
  try {
    readCatchmentFile("no-such-folder/catchment.txt");
    ADD_FAILURE() << "no error";
  } catch (const CatchmentError& error) {
    EXPECT_STREQ(error.what(),
                 "no-such-folder/catchment.txt: cannot open: No such file or "
                 "directory");
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
