// The program as its users run it: files in a working directory, the
// result file's bytes, standard error and the exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/e2e/e2e_support.h"

namespace tamru {
namespace e2e {
namespace {

// A catchment whose discharge can be worked out by hand: no rain and no
// evaporation, full tension layers with exactly representable sums, and a
// full free-water storage draining by halves and quarters. Parameter 13
// (groundwater recession) is 0 and parameter 14 (interflow recession) 0.5,
// so swapping them changes the result.
const char* const parameters = "0 1 8 16 8 1 0.9 0.1 16 1 0.5 0.25 0 0.5\n";
const char* const threeDryHours = "3\n0 0 0\n0 0 0\n0 0 0\n";
// Q[0] = 2 × (4 × 51.47) / 3.6; Q[1] = (14.2972 + 28.5944) + 14.2972;
// Q[2] = (3.57431 + 21.4458) + 3.57431.
const char* const threeDryHoursResult = "114.378\n57.1889\n28.5944\n";

// Ten such hours, the count written with a leading zero. Each discharge is
// half the one before: Q[i] = 8 × 51.47 / 3.6 / 2^i (interflow
// 4 × 51.47 / 3.6 × (2 / 2^i − 1 / 4^i), groundwater 4 × 51.47 / 3.6 / 4^i).
const char* const tenDryHoursCountedAs010 =
    "010\n"
    "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n";
const char* const tenDryHoursResult =
    "114.378\n57.1889\n28.5944\n14.2972\n7.14861\n3.57431\n1.78715\n"
    "0.893576\n0.446788\n0.223394\n";

// Every step has its own precipitation, evaporation and observed discharge,
// all different and none 0, with the parameters of examples/: swapping any two
// of the three, in every step or in any single step, changes the result. The
// result is the one tests/differential/reference_tamru.py gives for these
// files; tamru agrees.
const char* const distinctForcing =
    "4\n12.5 0.4 3.1\n0.6 2.2 7.5\n7.25 0.3 1.6\n2.4 0.75 9.8\n";
const char* const exampleParameters =
    "0.02 0.6 20 60 40 0.3 0.9 0.1 20 1.2 0.4 0.1 0.99 0.8\n";
const char* const distinctForcingResult =
    "4.18908\n79.0951\n29.5872\n41.0795\n";

// One hour of 4 mm rain and no evaporation on a catchment whose layers and
// free water are full, nothing impervious and no interflow or groundwater
// outflow: the whole 4 mm run off as surface runoff, and the next 17 dry
// hours trace the unit hydrograph. Q[i] = 4 / 10 × ordinate i of the
// catchment's published unit hydrograph (0, 460.5, 140.5, 67.8, 35.2, 18.9,
// 10.3, 5.7, 3.2, 1.8, 1.0, 0.6, 0.3, 0.2, 0.1, 0.1, 0), then 0: every line
// rests on one ordinate.
const char* const surfaceOnlyParameters = "0 1 8 16 8 1 1 0.1 16 1 0 0 0 0.5\n";
const char* const oneRainyHourThenDry =
    "18\n"
    "4 0 0\n"
    "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n"
    "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n";
const char* const oneRainyHourThenDryResult =
    "0\n184.2\n56.2\n27.12\n14.08\n7.56\n4.12\n2.28\n1.28\n0.72\n0.4\n"
    "0.24\n0.12\n0.08\n0.04\n0.04\n0\n0\n";

struct TamruOutcome : Outcome {
  std::string result;
  bool resultIsAFile;
};

class Tamru : public ProgramTest {
 protected:
  TamruOutcome runTamru(const Arguments& arguments = {}) {
    Outcome outcome = run(TAMRU_BINARY, arguments);
    // Only a regular result file is read: it may be made to point at
    // /dev/full, which reads forever.
    const bool regular = fs::is_regular_file(dir_ / "result.txt");
    return {std::move(outcome), regular ? read("result.txt") : "", regular};
  }
};

struct RunCase {
  const char* name;
  const char* data;
  const char* var;
  Arguments arguments;
  const char* result;
  const char* err;
  int status;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class Runs : public Tamru, public ::testing::WithParamInterface<RunCase> {};

TEST_P(Runs, ResultMessagesAndStatus) {
  const RunCase& c = GetParam();
  write("data.txt", c.data);
  write("var.txt", c.var);
  const TamruOutcome r = runTamru(c.arguments);
  EXPECT_EQ(r.result, c.result);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Runs,
    ::testing::Values(
        RunCase{
            "Clean", threeDryHours, parameters, {}, threeDryHoursResult, "", 0},
        // Line breaks carry no meaning, values after the needed ones are
        // ignored, and arguments change nothing.
        RunCase{"LayoutTrailingValuesAndArgumentsDoNotMatter",
                "3 0 0 0 0 0 0\r\n0\t0 0 17 x",
                "0 1 8 16 8 1\r\n0.9 0.1 16 1 0.5 0.25 0 0.5 99 abc",
                {"--help", "extra"},
                threeDryHoursResult,
                "",
                0},
        // Steps without values of their own reuse the last precipitation
        // and evaporation read; here those are the zeros of every step.
        RunCase{"ShortForcingFile",
                "3 0 0 0",
                parameters,
                {},
                threeDryHoursResult,
                "tamru: data.txt: value 5 of 10 (precipitation of step 2) "
                "could not be read: end of file; steps 2 to 3 use the last "
                "precipitation and evaporation read\n",
                1},
        RunCase{"ForcingValueNotANumber",
                "3 0 0 0 0 0 nan 0 0 0",
                parameters,
                {},
                threeDryHoursResult,
                "tamru: data.txt: value 7 of 10 (observed discharge of step "
                "2) could not be read: not a number; step 3 uses the last "
                "precipitation and evaporation read\n",
                1},
        RunCase{"ForcingValueOutOfRange",
                "3 0 0 0 0 1e400 0 0 0 0",
                parameters,
                {},
                threeDryHoursResult,
                "tamru: data.txt: value 6 of 10 (evaporation of step 2) "
                "could not be read: out of range; steps 2 to 3 use the last "
                "precipitation and evaporation read\n",
                1},
        RunCase{"MissingLastObservedDischarge",
                "1 0 0",
                parameters,
                {},
                "114.378\n",
                "tamru: data.txt: value 4 of 4 (observed discharge of step "
                "1) could not be read: end of file; every step has its own "
                "precipitation and evaporation\n",
                1},
        RunCase{"NothingButTheCount",
                "2",
                parameters,
                {},
                "114.378\n57.1889\n",
                "tamru: data.txt: value 2 of 7 (precipitation of step 1) "
                "could not be read: end of file; steps 1 to 2 use the last "
                "precipitation and evaporation read (0 where none was "
                "read)\n",
                1},
        // A count written 3.0 is 3, and ".0" is the first precipitation:
        // eight more values complete the three steps.
        RunCase{"CountWrittenWithAFraction",
                "3.0 0 0 0 0 0 0 0 0",
                parameters,
                {},
                threeDryHoursResult,
                "",
                0},
        // A leading zero does not make the count octal: "010" is ten.
        RunCase{"CountWithALeadingZeroIsDecimal",
                tenDryHoursCountedAs010,
                parameters,
                {},
                tenDryHoursResult,
                "",
                0},
        RunCase{"ForcingIsPrecipitationThenEvaporationThenObserved",
                distinctForcing,
                exampleParameters,
                {},
                distinctForcingResult,
                "",
                0},
        RunCase{"OneRainyHourTracesTheUnitHydrograph",
                oneRainyHourThenDry,
                surfaceOnlyParameters,
                {},
                oneRainyHourThenDryResult,
                "",
                0},
        // Interflow recession 0: the interflow leaves in the hour it forms.
        // Q[0] = 8 × 51.47 / 3.6 + 4 × 51.47 / 3.6; Q[1] = 2 × 51.47 / 3.6 +
        // 1 × 51.47 / 3.6; Q[2] = 0.5 × 51.47 / 3.6 + 0.25 × 51.47 / 3.6.
        RunCase{"OnlyTheLastParameterMissing",
                threeDryHours,
                "0 1 8 16 8 1 0.9 0.1 16 1 0.5 0.25 0",
                {},
                "171.567\n42.8917\n10.7229\n",
                "tamru: var.txt: parameter 14 of 14 could not be read: end of "
                "file; parameter 14 is 0\n",
                1}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoStepCase {
  const char* name;
  const char* data;  // nullptr: no forcing file
  const char* err;
  int status;
};

void PrintTo(const NoStepCase& c, std::ostream* os) { *os << c.name; }

// Messages name the machine's memory where they say PHYSICAL.
class NoStep : public Tamru,
               public ::testing::WithParamInterface<NoStepCase> {};

// Whatever stops the steps, the result file is emptied, also when it held
// text before the run.
TEST_P(NoStep, EmptiesTheResultFile) {
  const NoStepCase& c = GetParam();
  if (c.data) {
    write("data.txt", c.data);
  }
  write("var.txt", parameters);
  write("result.txt", "old result\n");
  const TamruOutcome r = runTamru();
  EXPECT_TRUE(r.resultIsAFile);
  EXPECT_EQ(r.result, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoStep,
    ::testing::Values(
        NoStepCase{"ZeroSteps", "0 1 2 3", "", 0},
        // No base prefix: "0x10" is the count 0, and what follows it is
        // never read.
        NoStepCase{"CountWithAHexadecimalPrefixIsZero",
                   "0x10\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n", "", 0},
        NoStepCase{"NegativeCount", "-4 1 2 3",
                   "tamru: data.txt: the step count is -4; no step is run\n",
                   1},
        NoStepCase{"EmptyForcingFile", "",
                   "tamru: data.txt: the step count (value 1) could not be "
                   "read: end of file; no step is run\n",
                   1},
        NoStepCase{"CountNotANumber", "many 1 2 3",
                   "tamru: data.txt: the step count (value 1) could not be "
                   "read: not a number; no step is run\n",
                   1},
        NoStepCase{"CountBeyond32Bits", "2147483648 1 2 3",
                   "tamru: data.txt: the step count (value 1) could not be "
                   "read: out of range; no step is run\n",
                   1},
        NoStepCase{"MissingForcingFile", nullptr,
                   "tamru: data.txt: cannot open: No such file or directory; "
                   "no step is run\n",
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tamru, MissingParameterFileLeavesEveryParameterZero) {
  write("data.txt", "2 5 1 0 5 1 0");
  const TamruOutcome r = runTamru();
  write("var.txt", "0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  const TamruOutcome zeros = runTamru();
  EXPECT_EQ(r.result, zeros.result);
  EXPECT_EQ(std::count(r.result.begin(), r.result.end(), '\n'), 2);
  EXPECT_EQ(r.err,
            "tamru: var.txt: cannot open: No such file or directory; every "
            "parameter is 0\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Tamru, ShortParameterFileLeavesTheRestZero) {
  write("data.txt", threeDryHours);
  write("var.txt", "0 1 8 16 8 1 0.9 0.1 16");
  const TamruOutcome r = runTamru();
  write("var.txt", "0 1 8 16 8 1 0.9 0.1 16 0 0 0 0 0");
  const TamruOutcome padded = runTamru();
  EXPECT_EQ(r.result, padded.result);
  EXPECT_EQ(r.err,
            "tamru: var.txt: parameter 10 of 14 could not be read: end of "
            "file; parameters 10 to 14 are 0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(padded.status, 0);
}

struct UnwritableResultCase {
  const char* name;
  void (*prepare)(const fs::path& result);
  const char* err;
};

void PrintTo(const UnwritableResultCase& c, std::ostream* os) { *os << c.name; }

class UnwritableResult
    : public Tamru,
      public ::testing::WithParamInterface<UnwritableResultCase> {};

TEST_P(UnwritableResult, IsReported) {
  write("data.txt", threeDryHours);
  write("var.txt", parameters);
  GetParam().prepare(dir_ / "result.txt");
  const TamruOutcome r = runTamru();
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableResult,
    ::testing::Values(
        UnwritableResultCase{
            "CannotBeCreated",
            [](const fs::path& result) { fs::create_directory(result); },
            "tamru: result.txt: cannot create: Is a directory; the results "
            "are lost\n"},
        UnwritableResultCase{
            "CannotBeWritten",
            [](const fs::path& result) {
              fs::create_symlink("/dev/full", result);
            },
            "tamru: result.txt: cannot write: No space left on device; the "
            "results are incomplete\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A result file that is an input under another name is not opened, so the
// input stays whole; the run goes on and reports it.
struct ResultIsAnInputCase {
  const char* name;
  void (*prepare)(const fs::path& dir);
  const char* err;
};

void PrintTo(const ResultIsAnInputCase& c, std::ostream* os) { *os << c.name; }

class ResultIsAnInput
    : public Tamru,
      public ::testing::WithParamInterface<ResultIsAnInputCase> {};

TEST_P(ResultIsAnInput, IsRefusedAndTheInputsStayAsTheyWere) {
  write("data.txt", threeDryHours);
  write("var.txt", parameters);
  GetParam().prepare(dir_);
  const Outcome r = run(TAMRU_BINARY, {});
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read("data.txt"), threeDryHours);
  EXPECT_EQ(read("var.txt"), parameters);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResultIsAnInput,
    ::testing::Values(
        ResultIsAnInputCase{
            "LinkToTheForcing",
            [](const fs::path& dir) {
              fs::create_symlink("data.txt", dir / "result.txt");
            },
            "tamru: result.txt: the same file as data.txt; the results are "
            "lost\n"},
        ResultIsAnInputCase{
            "HardLinkToTheParameters",
            [](const fs::path& dir) {
              fs::create_hard_link(dir / "var.txt", dir / "result.txt");
            },
            "tamru: result.txt: the same file as var.txt; the results are "
            "lost\n"},
        ResultIsAnInputCase{
            "LinkThroughAnotherFolder",
            [](const fs::path& dir) {
              fs::create_directory(dir / "sub");
              fs::create_symlink("../data.txt", dir / "sub" / "forcing");
              fs::create_symlink("sub/forcing", dir / "result.txt");
            },
            "tamru: result.txt: the same file as data.txt; the results are "
            "lost\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Longer than the 1599 steps of the smallest series: every step runs, and
// the free water keeps draining by a quarter an hour.
TEST_F(Tamru, RunLongerThanTheSmallestSeriesRunsInFull) {
  const int steps = 5000;
  std::string data = std::to_string(steps) + "\n";
  for (int i = 0; i < steps; ++i) {
    data += "0 0 0\n";
  }
  write("data.txt", data);
  write("var.txt", parameters);
  const TamruOutcome r = runTamru();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(std::count(r.result.begin(), r.result.end(), '\n'), steps);
  EXPECT_EQ(r.result.substr(0, std::string(threeDryHoursResult).size()),
            threeDryHoursResult);
}

}  // namespace
}  // namespace e2e
}  // namespace tamru
