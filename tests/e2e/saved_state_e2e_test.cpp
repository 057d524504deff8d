// tamru-fit simulate's saved states as forecasters use them: a run saves
// its state at the end, the next run goes on from it, and together they
// are the run that never stopped, to the last byte of every file.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace e2e {
namespace {

constexpr int twoYears = 17520;
constexpr int threeYears = 26280;

// The rows of a CSV text after its header, from row `first` (from 1) on,
// each without its first column (the step's number or time) when dated is
// false.
std::vector<std::string> rowsFrom(const std::string& csv, int first,
                                  bool dated) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  std::vector<std::string> rows;
  for (int row = 1; std::getline(lines, line); ++row) {
    if (row >= first) {
      rows.push_back(dated ? line : line.substr(line.find(',')));
    }
  }
  return rows;
}

class SavedStates : public ProgramTest {
 protected:
  // Three years of the example's weather generator as all.txt, and its
  // first two years and its third as first.txt and third.txt.
  void SetUp() override {
    ProgramTest::SetUp();
    const Outcome made = run(
        PYTHON3, {MAKE_FORCING_SCRIPT, "--steps", std::to_string(threeYears),
                  "--seed", "7", "generated.txt"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::istringstream generated(read("generated.txt"));
    int count = 0;
    generated >> count;
    std::getline(generated, steps_[0]);
    std::string line;
    for (int step = 1; std::getline(generated, line); ++step) {
      steps_[step <= twoYears ? 1 : 2] += line + "\n";
    }
    write("all.txt", std::to_string(threeYears) + "\n" + steps_[1] + steps_[2]);
    write("first.txt", std::to_string(twoYears) + "\n" + steps_[1]);
    write("third.txt",
          std::to_string(threeYears - twoYears) + "\n" + steps_[2]);
    write("var.txt", parameters);
  }

  Outcome fit(const Arguments& arguments) {
    return run(TAMRU_FIT_BINARY, arguments);
  }

  // simulate over forcing, every series to output, from --start when start
  // is not empty, with the further arguments.
  Outcome simulate(const std::string& forcing, const std::string& start,
                   const std::string& output, Arguments more = {}) {
    Arguments arguments = {"simulate", "--forcing", forcing, "--output",
                           output,     "--series",  "all"};
    if (!start.empty()) {
      arguments.insert(arguments.end(), {"--start", start});
    }
    arguments.insert(arguments.end(), more.begin(), more.end());
    return fit(arguments);
  }

  // The state after the first two years, dated from 2021-01-01.
  void saveTwoYears() {
    const Outcome first = simulate("first.txt", "2021-01-01T00:00", "first.csv",
                                   {"--save-state", "two-years.txt"});
    ASSERT_EQ(first.status, 0) << first.err;
  }

  std::string steps_[3];  // the header's rest, then the years' lines
  const char* const parameters =
      "0.2 0.05 20 70 30 1.2 0.8 0.25 30 1.5 0.7 0.2 0.98 0.8\n";
};

struct SplitCase : case_table::NamedCase {
  const char* firstStart;  // "": undated
  const char* thirdStart;
  const char* continuesAt;  // as the state after two years says
};

class ThreeYears : public SavedStates,
                   public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ThreeYears, AtOnceAreTwoSavedThenTheThirdFromTheirState) {
  const SplitCase& c = GetParam();
  const Outcome whole = simulate("all.txt", c.firstStart, "whole.csv",
                                 {"--save-state", "whole-state.txt"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const Outcome first = simulate("first.txt", c.firstStart, "first.csv",
                                 {"--save-state", "two-years.txt"});
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcome third =
      simulate("third.txt", c.thirdStart, "third.csv",
               {"--initial-state", "two-years.txt", "--save-state",
                "three-years.txt"});
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.err, "");
  const bool dated = *c.thirdStart != 0;
  EXPECT_EQ(rowsFrom(read("third.csv"), 1, dated),
            rowsFrom(read("whole.csv"), twoYears + 1, dated));
  EXPECT_EQ(read("three-years.txt"), read("whole-state.txt"));
  // The state names its steps and, when dated, the hour it goes on at.
  const std::string state = read("two-years.txt");
  EXPECT_EQ(state.substr(0, state.find("\nparameters ")),
            std::string("tamru-state 1\nsteps 17520\ncontinues_at ") +
                c.continuesAt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreeYears,
    ::testing::Values(SplitCase{"Undated", "", "", "none"},
                      SplitCase{"Dated", "2021-01-01T00:00",
                                "2023-01-01T00:00", "2023-01-01T00:00"},
                      SplitCase{"DatedInUtc", "2021-01-01T00:00Z",
                                "2023-01-01T00:00Z", "2023-01-01T00:00Z"},
                      // The state keeps the dates: the third year need not
                      // give them again.
                      SplitCase{"TheThirdUndated", "2021-01-01T00:00", "",
                                "2023-01-01T00:00"}),
    case_table::CaseName());

struct RefusalCase : case_table::NamedCase {
  const char* initialState;
  const char* start;  // of the third year's forcing
  Arguments more;
  int status;
  const char* err;
};

class Refusals : public SavedStates,
                 public ::testing::WithParamInterface<RefusalCase> {};

// Refused before anything is written, and the state left as it was.
TEST_P(Refusals, WriteNothing) {
  saveTwoYears();
  write("other.txt",
        "0.2 0.05 20 70 30 1.2 0.8 0.25 30 1.5 0.7 0.2 0.97 0.8\n");
  write("cut.txt", read("two-years.txt").substr(0, 300));
  std::string future = read("two-years.txt");
  write("future.txt", future.replace(0, 13, "tamru-state 2"));
  const std::string before = read("two-years.txt");
  Arguments arguments = {"--initial-state", GetParam().initialState};
  const Arguments& more = GetParam().more;
  arguments.insert(arguments.end(), more.begin(), more.end());
  const Outcome outcome =
      simulate("third.txt", GetParam().start, "third.csv", arguments);
  EXPECT_EQ(outcome.status, GetParam().status);
  EXPECT_EQ(outcome.err, GetParam().err);
  EXPECT_FALSE(fs::exists(dir_ / "third.csv"));
  EXPECT_FALSE(fs::exists(dir_ / "saved.txt"));
  EXPECT_EQ(read("two-years.txt"), before);
}

const char* const thirdYear = "2023-01-01T00:00";

INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        RefusalCase{"OtherParameters",
                    "two-years.txt",
                    thirdYear,
                    {"-p", "other.txt", "--save-state", "saved.txt"},
                    2,
                    "tamru-fit: the initial state was saved with other "
                    "parameters (fingerprint fnv1a64:210ad6b151597744, this "
                    "run's fnv1a64:c0c34c2d99bca5cf)\n"},
        RefusalCase{"AnotherTime",
                    "two-years.txt",
                    "2023-01-02T00:00",
                    {"--save-state", "saved.txt"},
                    2,
                    "tamru-fit: the initial state goes on at "
                    "2023-01-01T00:00, but the forcing starts at "
                    "2023-01-02T00:00\n"},
        RefusalCase{"SavedOverTheInitialState",
                    "two-years.txt",
                    thirdYear,
                    {"--save-state", "./two-years.txt"},
                    2,
                    "tamru-fit: --save-state ./two-years.txt is the same "
                    "file as the initial state file two-years.txt: it would "
                    "be overwritten\n"},
        RefusalCase{"SavedOverTheSeries",
                    "two-years.txt",
                    thirdYear,
                    {"--save-state", "third.csv"},
                    2,
                    "tamru-fit: --save-state third.csv is the same file as "
                    "--output third.csv: it would be overwritten\n"},
        RefusalCase{"SavedOverTheForcing",
                    "two-years.txt",
                    thirdYear,
                    {"--save-state", "third.txt"},
                    2,
                    "tamru-fit: --save-state third.txt is the same file as "
                    "the forcing file third.txt: it would be overwritten\n"},
        RefusalCase{"ACutState",
                    "cut.txt",
                    thirdYear,
                    {"--save-state", "saved.txt"},
                    1,
                    "tamru-fit: cut.txt: cut short: the last line must be "
                    "\"end\"\n"},
        RefusalCase{"AStateOfAnotherVersion",
                    "future.txt",
                    thirdYear,
                    {},
                    1,
                    "tamru-fit: future.txt: line 1: version 2 of the state "
                    "format is unknown: this program reads version 1\n"},
        RefusalCase{"NoStateFile",
                    "none.txt",
                    thirdYear,
                    {},
                    1,
                    "tamru-fit: none.txt: cannot open: No such file or "
                    "directory\n"},
        RefusalCase{"NowhereToSave",
                    "two-years.txt",
                    thirdYear,
                    {"--save-state", "nofolder/saved.txt"},
                    2,
                    "tamru-fit: --save-state nofolder/saved.txt: the folder "
                    "nofolder does not exist\n"}),
    case_table::CaseName());

// The snowy example's first three years, dated and with air temperatures,
// cut as all.csv, first.csv (two years) and third.csv: a state saved in
// winter carries a pack into the third year.
class SnowyStates : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::istringstream example(
        readFile(fs::path(MAKE_FORCING_SCRIPT).parent_path() / "snowy.csv"));
    std::string header, line, years[2];
    std::getline(example, header);
    for (int step = 1; step <= threeYears && std::getline(example, line);
         ++step) {
      years[step <= twoYears ? 0 : 1] += line + "\n";
    }
    write("all.csv", header + "\n" + years[0] + years[1]);
    write("first.csv", header + "\n" + years[0]);
    write("third.csv", header + "\n" + years[1]);
    write("var.txt",
          readFile(fs::path(MAKE_FORCING_SCRIPT).parent_path() /
                   "snowy-var.txt"));
  }

  // simulate over forcing with every series to output, with the snow
  // routine when snow holds, and the further arguments.
  Outcome simulate(const std::string& forcing, const std::string& output,
                   bool snow, Arguments more = {}) {
    Arguments arguments = {"simulate", "--forcing", forcing, "-p", "var.txt",
                           "--output", output,      "--series", "all"};
    if (snow) arguments.push_back("--snow");
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run(TAMRU_FIT_BINARY, arguments);
  }
};

TEST_F(SnowyStates, ThreeYearsAtOnceAreTwoSavedThenTheThirdFromTheirState) {
  const Outcome whole = simulate("all.csv", "whole.csv", true,
                                 {"--save-state", "whole-state.txt"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const Outcome first = simulate("first.csv", "first.csv.out", true,
                                 {"--save-state", "two-years.txt"});
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcome third =
      simulate("third.csv", "third.csv.out", true,
               {"--initial-state", "two-years.txt", "--save-state",
                "three-years.txt"});
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(rowsFrom(read("third.csv.out"), 1, true),
            rowsFrom(read("whole.csv"), twoYears + 1, true));
  EXPECT_EQ(read("three-years.txt"), read("whole-state.txt"));
  // The pack's lines close the state, before its end.
  const std::string state = read("two-years.txt");
  EXPECT_NE(state.find("\nsnowpack_solid_water "), std::string::npos);
  EXPECT_NE(state.find("\nsnowpack_liquid_water "), std::string::npos);
}

struct SnowRefusalCase : case_table::NamedCase {
  bool savedWithSnow;
  bool goesOnWithSnow;
  const char* err;
};

class SnowRefusals : public SnowyStates,
                     public ::testing::WithParamInterface<SnowRefusalCase> {};

TEST_P(SnowRefusals, WriteNothing) {
  const SnowRefusalCase& c = GetParam();
  ASSERT_EQ(simulate("first.csv", "first.csv.out", c.savedWithSnow,
                     {"--save-state", "two-years.txt"})
                .status,
            0);
  const Outcome third =
      simulate("third.csv", "third.csv.out", c.goesOnWithSnow,
               {"--initial-state", "two-years.txt"});
  EXPECT_EQ(third.status, 2);
  EXPECT_EQ(third.err, c.err);
  EXPECT_FALSE(fs::exists(dir_ / "third.csv.out"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SnowRefusals,
    ::testing::Values(
        SnowRefusalCase{"APackIntoARunWithoutSnow", true, false,
                        "tamru-fit: the initial state holds a snowpack, but "
                        "this run has no snow routine: give it the air "
                        "temperature and the snow parameters the state was "
                        "saved with\n"},
        SnowRefusalCase{"NoPackIntoARunWithSnow", false, true,
                        "tamru-fit: the initial state holds no snowpack, "
                        "but this run has the snow routine: go on from a "
                        "state saved by a run with snow\n"}),
    case_table::CaseName());

}  // namespace
}  // namespace e2e
}  // namespace tamru
