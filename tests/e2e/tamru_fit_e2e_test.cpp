// tamru-fit as its users run it: files in a working directory, standard
// output and error, the files it writes, and the exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace e2e {
namespace {

// --- A case worked out by hand ---
//
// A catchment of 3.6 km², so that 1 mm an hour is 1 m³/s, and no surface
// runoff (its one unit-hydrograph ordinate, 10 m³/s per 10 mm, would carry
// exactly the volume of any). No rain and no evaporation, full tension layers, and a full
// free-water storage draining as in tamru's three dry hours: the discharge
// halves every hour, 8, 4, 2 and 1 m³/s.
const char* const handCatchment = "area 3.6\nunitHydrograph 10\n";
const char* const handParameters = "0 1 8 16 8 1 0.9 0.1 16 1 0.5 0.25 0 0.5\n";
// Observed twice the simulation, the third hour missing: the scored steps
// are s = (8, 4, 1) and o = (16, 8, 2). Then
//   NSE   = 1 - Σ(s - o)² / Σ(o - ō)² = 1 - 81 / (4 × 222/9) = 0.179054
//   r = 1, α = β = 0.5, γ = 1: KGE = 1 - √0.5, KGE' = 1 - √0.25 = 0.5
//   PBIAS = 100 × (13 - 26) / 26 = -50, RMSE = √(81 / 3) = √27
//   square roots: r = 1, α = β = 1/√2, γ = 1, and NSE = 1 - (√2 - 1)² × 13
//   / (2 × Σ(√s - mean √s)²)
// and the log and inverse flows, with ε = (26/3) / 100, as the formulas
// give them.
const char* const handForcing = "4\n0 0 16\n0 0 8\n0 0 -999\n0 0 2\n";

// The headline scores. Then the water balance: no rain and no evaporation;
// 1 m³/s for an hour is 1 mm here, so the simulation carries 8 + 4 + 2 + 1 =
// 15 mm (8 + 4 + 1 = 13 on the steps with an observation) against
// 16 + 8 + 2 = 26 observed; the free water drains from 16 mm by a quarter
// an hour to 16 / 4^4 mm (a change of -15.9375), the tension water stays
// full, and what the free water gave beyond the 15 mm is still on its way
// through the interflow's recession.
const char* const handReport =
    "period: steps 1 to 4 (4 steps after a warm-up of 0), 3 with an "
    "observation\n"
    "  NSE               0.179054\n"
    "  KGE               0.292893\n"
    "  r                 1.000000\n"
    "  alpha             0.500000\n"
    "  beta              0.500000\n"
    "  KGE'              0.500000\n"
    "  PBIAS           -50.000000 %  (positive: the model overestimates)\n"
    "  RMSE              5.196152 m3 s-1\n"
    "  NSE sqrt          0.334782\n"
    "  NSE log           0.368240\n"
    "  (and 16 more scores with --all)\n"
    // water balance
    "water balance, mm over the catchment's 3.6 km2:\n"
    "  precipitation                       0.000\n"
    "  potential evaporation               0.000\n"
    "  simulated discharge                15.000  runoff ratio undefined (no precipitation)\n"
    "  change in storage                 -15.938  (tension and free water, end minus start)\n"
    "  3 of the 4 steps have an observation (1 missing); on them:\n"
    "  observed discharge                 26.000  runoff ratio undefined (no precipitation)\n"
    "  simulated discharge                13.000  runoff ratio undefined (no precipitation)\n";

// What --all prints in place of the headline scores: every score.
const char* const handAllScores =
    "  NSE               0.179054\n"
    "  KGE               0.292893\n"
    "  r                 1.000000\n"
    "  alpha             0.500000\n"
    "  beta              0.500000\n"
    "  KGE'              0.500000\n"
    "  gamma             1.000000\n"
    "  PBIAS           -50.000000 %  (positive: the model overestimates)\n"
    "  RMSE              5.196152 m3 s-1\n"
    "  NSE sqrt          0.334782\n"
    "  KGE sqrt          0.585786\n"
    "  r sqrt            1.000000\n"
    "  alpha sqrt        0.707107\n"
    "  beta sqrt         0.707107\n"
    "  KGE' sqrt         0.707107\n"
    "  gamma sqrt        1.000000\n"
    "  NSE log           0.368240\n"
    "  r log             0.999993\n"
    "  alpha log         0.982033\n"
    "  NSE inverse      -1.100107\n"
    "  KGE inverse      -0.304158\n"
    "  r inverse         0.999990\n"
    "  alpha inverse     1.906512\n"
    "  beta inverse      1.937585\n"
    "  KGE' inverse      0.062278\n"
    "  gamma inverse     0.983963\n";

// The same to the last bit: the formulas evaluated in their documented
// order in doubles, by an implementation written apart.
const char* const handCsv =
    "period,score,value,undefined because\n"
    "period,NSE,0.17905405405405395,\n"
    "period,KGE,0.2928932188134524,\n"
    "period,r,1,\n"
    "period,alpha,0.5,\n"
    "period,beta,0.5,\n"
    "period,KGE',0.5,\n"
    "period,gamma,1,\n"
    "period,PBIAS,-50,\n"
    "period,RMSE,5.196152422706632,\n"
    "period,NSE sqrt,0.33478222311327954,\n"
    "period,KGE sqrt,0.5857864376269051,\n"
    "period,r sqrt,1,\n"
    "period,alpha sqrt,0.7071067811865477,\n"
    "period,beta sqrt,0.7071067811865475,\n"
    "period,KGE' sqrt,0.7071067811865475,\n"
    "period,gamma sqrt,1.0000000000000002,\n"
    "period,NSE log,0.36824009534747093,\n"
    "period,r log,0.9999932539949882,\n"
    "period,alpha log,0.9820328784282502,\n"
    "period,NSE inverse,-1.1001072855038188,\n"
    "period,KGE inverse,-0.3041583809094759,\n"
    "period,r inverse,0.9999900486598796,\n"
    "period,alpha inverse,1.906512061022703,\n"
    "period,beta inverse,1.9375846445083067,\n"
    "period,KGE' inverse,0.06227821639515241,\n"
    "period,gamma inverse,0.9839632381616603,\n";

// The parameters of examples/, the truth of the synthetic records.
const char* const trueParameters =
    "0.02 0.6 20 60 40 0.3 0.9 0.1 20 1.2 0.4 0.1 0.99 0.8\n";
const double trueValues[] = {0.02, 0.6, 20,  60,  40,  0.3,  0.9,
                             0.1,  20,  1.2, 0.4, 0.1, 0.99, 0.8};

// Every parameter at its true value but three.
const char* const threeFreeBounds =
    "imperviousFraction 0.02\n"
    "upperTensionCapacity 20\n"
    "lowerTensionCapacity 60\n"
    "deepTensionCapacity 40\n"
    "tensionCurveExponent 0.3\n"
    "evaporationFactor 0.9\n"
    "deepEvaporationFactor 0.1\n"
    "freeWaterCapacity 5 60\n"
    "freeWaterCurveExponent 1.2\n"
    "interflowOutflowRate 0.05 0.7\n"
    "groundwaterOutflowRate 0.1\n"
    "groundwaterRecession 0.99\n"
    "interflowRecession 0.5 0.99\n";

// --- Running the programs ---

Arguments operator+(Arguments first, const Arguments& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The value of one score in the --csv output of score.
double csvScore(const std::string& csv, const std::string& name) {
  const std::string key = "\nperiod," + name + ",";
  const std::size_t at = csv.find(key);
  return at == std::string::npos ? NAN : std::stod(csv.substr(at + key.size()));
}

class TamruFit : public ProgramTest {
 protected:
  bool has(const std::string& name) { return fs::exists(dir_ / name); }

  std::set<std::string> files() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  Outcome fit(const Arguments& arguments) {
    return run(TAMRU_FIT_BINARY, arguments);
  }

  // data.txt of `steps` hours from the example's weather generator, with
  // its gauge-like observed discharge.
  void writeForcing(int steps, int seed) {
    const Outcome made =
        run(PYTHON3, {MAKE_FORCING_SCRIPT, "--steps", std::to_string(steps),
                      "--seed", std::to_string(seed), "data.txt"});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // The same forcing observed as tamru's own discharge for the true
  // parameters (six significant digits): a catchment whose parameters are
  // known.
  void writeSyntheticRecord(int steps, int seed) {
    writeForcing(steps, seed);
    write("var.txt", trueParameters);
    const Outcome simulated = run(TAMRU_BINARY, {});
    ASSERT_EQ(simulated.status, 0) << simulated.err;
    std::istringstream forcing(read("data.txt"));
    std::istringstream result(read("result.txt"));
    int count = 0;
    forcing >> count;
    ASSERT_EQ(count, steps);
    std::string data = std::to_string(count) + "\n";
    for (std::string P, E0, gauge, discharge;
         forcing >> P >> E0 >> gauge && result >> discharge;) {
      data += P + " " + E0 + " " + discharge + "\n";
    }
    write("data.txt", data);
    fs::remove(dir_ / "var.txt");
    fs::remove(dir_ / "result.txt");
  }
};

// --- score ---

class HandCase : public TamruFit {
 protected:
  void SetUp() override {
    TamruFit::SetUp();
    write("catchment.txt", handCatchment);
    write("var.txt", handParameters);
    write("data.txt", handForcing);
  }
};

TEST_F(HandCase, ScoreReport) {
  const Outcome r = fit({"score", "--warmup", "0"});
  EXPECT_EQ(r.out, handReport);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(HandCase, ScoreReportOfEveryScore) {
  const Outcome r = fit({"score", "--warmup", "0", "--all"});
  const std::string report(handReport);
  const std::size_t scores = report.find('\n') + 1;
  const std::size_t balance = report.find("water balance");
  EXPECT_EQ(r.out, report.substr(0, scores) + handAllScores +
                       report.substr(balance));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(HandCase, ScoreCsv) {
  const Outcome r = fit({"score", "--warmup", "0", "--csv"});
  EXPECT_EQ(r.out, handCsv);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// A parameter file given with -p may start with the UTF-8 byte-order mark
// some editors write: the same parameters, the same report.
TEST_F(HandCase, AByteOrderMarkBeforeTheParametersIsPassedOver) {
  write("p.txt", std::string("\xEF\xBB\xBF") + handParameters);
  const Outcome r = fit({"score", "--warmup", "0", "-p", "p.txt"});
  EXPECT_EQ(r.out, handReport);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Every seed of the random sources can be asked for, up to 2^64 - 1.
TEST_F(HandCase, TheLargestSeedIsSearchedWith) {
  const Outcome r =
      fit({"calibrate", "--period", "2:4", "--budget", "60", "-m", "dds",
           "-q", "--seed", "18446744073709551615", "--output", "v.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("seed 18446744073709551615:"), std::string::npos)
      << r.out;
}

// Values that run into each other are read as tamru reads them, with a
// warning naming the first.
TEST_F(HandCase, ValuesRunningIntoEachOtherAreReadAsTamruReadsThemWithAWarning) {
  write("data.txt", "4\n0 0 16\n0 0 8\n0 0-999\n0 0 2\n");
  const Outcome r = fit({"score", "--warmup", "0"});
  EXPECT_EQ(r.out, handReport);
  EXPECT_EQ(r.err,
            "tamru-fit: warning: data.txt: value 9 (evaporation of step 3) "
            "runs into the next value without white space and is read as two "
            "numbers (\"0.1-0.2\" as 0.1 and -0.2)\n");
  EXPECT_EQ(r.status, 0);
}

// A unit hydrograph drawn for ten times the area: the run goes on as the
// file says, with a warning of how much volume it adds.
TEST_F(HandCase, AUnitHydrographThatDoesNotConserveVolumeIsUsedWithAWarning) {
  write("catchment.txt", "area 0.36\nunitHydrograph 10\n");
  const Outcome r = fit({"score", "--warmup", "0"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            std::string(handReport).substr(0, std::string(handReport).find('\n')));
  EXPECT_EQ(r.err,
            "tamru-fit: warning: catchment.txt: the unit hydrograph carries "
            "10 times the volume of the surface runoff: its ordinates (m³/s "
            "per 10 mm) add up to 10 where 1 would conserve it over 0.36 "
            "km²\n");
  EXPECT_EQ(r.status, 0);
}

struct RefusalCase {
  const char* name;
  Arguments arguments;
  // Files written before the run (name, text), or removed (text null).
  std::vector<std::pair<const char*, const char*>> files;
  const char* err;
  int status;
  // Symbolic links made before the run (name, target).
  std::vector<std::pair<const char*, const char*>> links = {};
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public HandCase,
                public ::testing::WithParamInterface<RefusalCase> {};

// Nothing printed on standard output, nothing written: whatever is wrong is
// found before the model runs.
TEST_P(Refusal, SaysWhyAndWritesNothing) {
  const RefusalCase& c = GetParam();
  for (const auto& [name, text] : c.files) {
    if (text) {
      write(name, text);
    } else {
      fs::remove(dir_ / name);
    }
  }
  for (const auto& [name, target] : c.links) {
    fs::create_symlink(target, dir_ / name);
  }
  const std::set<std::string> before = files();
  const std::string forcing = read("data.txt");
  const Outcome r = fit(c.arguments);
  EXPECT_EQ(read("data.txt"), forcing);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(files(), before);
}

// Every parameter fixed at the hand case's value.
const char* const fixedBounds =
    "imperviousFraction 0\ninitialMoistureRatio 1\nupperTensionCapacity 8\n"
    "lowerTensionCapacity 16\ndeepTensionCapacity 8\n"
    "tensionCurveExponent 1\nevaporationFactor 0.9\n"
    "deepEvaporationFactor 0.1\nfreeWaterCapacity 16\n"
    "freeWaterCurveExponent 1\ninterflowOutflowRate 0.5\n"
    "groundwaterOutflowRate 0.25\ngroundwaterRecession 0.5\n"
    "interflowRecession 0.5\n";

// Calibrations that would write every file they can.
Arguments calibrate(const Arguments& more) {
  return Arguments{"calibrate", "--trace", "t.csv", "--checkpoint", "c.txt"} +
         more;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(
        RefusalCase{"ScoreWarmupAsLongAsTheSeries",
                    {"score", "--warmup", "4"},
                    {},
                    "tamru-fit: a warm-up of 4 steps leaves nothing to score "
                    "before the last step 4\n",
                    2},
        RefusalCase{"ScoreFirstStepZero",
                    {"score", "--period", "0:4"},
                    {},
                    "tamru-fit: the first step 0 is outside the series of 4 "
                    "steps\n",
                    2},
        RefusalCase{"ScorePeriodOfNoForm",
                    {"score", "--period", "two"},
                    {},
                    "tamru-fit: the period needs FIRST:LAST, not \"two\"\n",
                    2},
        RefusalCase{"ScoreBadCatchmentFile",
                    {"score"},
                    {{"catchment.txt", "area 0\nunitHydrograph 1\n"}},
                    "tamru-fit: catchment.txt: line 1: area needs one "
                    "positive number (km²)\n",
                    2},
        RefusalCase{
            "CalibrateUnknownParameter",
            calibrate({"--bounds", "b.txt"}),
            {{"b.txt", "upperTensionCapacity 10 40\nupperTension 1 2\n"}},
            "tamru-fit: b.txt: line 2: unknown parameter "
            "\"upperTension\"\n",
            2},
        RefusalCase{"CalibrateLowerAboveUpper",
                    calibrate({"--bounds", "b.txt"}),
                    {{"b.txt", "freeWaterCapacity 30 20\n"}},
                    "tamru-fit: b.txt: line 1: the lower bound of "
                    "freeWaterCapacity is above its upper bound\n",
                    2},
        RefusalCase{"CalibrateMissingBoundsFile",
                    calibrate({"--bounds", "none.txt"}),
                    {},
                    "tamru-fit: none.txt: cannot open: No such file or "
                    "directory\n",
                    2},
        // The bounds are read first, then the forcing file.
        RefusalCase{
            "CalibrateBadBoundsAndNoForcing",
            calibrate({"--bounds", "b.txt"}),
            {{"b.txt", "freeWaterCapacity inf\n"}, {"data.txt", nullptr}},
            "tamru-fit: b.txt: line 1: \"inf\" is not a finite "
            "number\n",
            2},
        RefusalCase{"CalibrateFirstAfterLast",
                    calibrate({"--period", "3:2"}),
                    {},
                    "tamru-fit: the first step 3 leaves nothing to score "
                    "before the last step 2\n",
                    2},
        RefusalCase{"CalibrateValidationBeyondTheSeries",
                    calibrate({"--warmup", "0", "--validation", "2:5"}),
                    {},
                    "tamru-fit: the validation period: the last step 5 is "
                    "outside the series of 4 steps\n",
                    2},
        RefusalCase{"CalibrateOpenValidation",
                    calibrate({"--warmup", "0", "--validation", "2:"}),
                    {},
                    "tamru-fit: the validation period needs both ends, not "
                    "\"2:\"\n",
                    2},
        // An output that cannot be written is found before the search, not
        // after it, and not at every checkpoint.
        RefusalCase{"CalibrateCheckpointInAMissingFolder",
                    {"calibrate", "--warmup", "0", "--checkpoint",
                     "nodir/c.txt"},
                    {},
                    "tamru-fit: --checkpoint nodir/c.txt: the folder nodir "
                    "does not exist\n",
                    2},
        RefusalCase{"CalibrateOutputAFolder",
                    calibrate({"--warmup", "0", "--output", "."}),
                    {},
                    "tamru-fit: --output . is a folder: give a file\n",
                    2},
        RefusalCase{"SimulateOutputInAMissingFolder",
                    {"simulate", "--output", "nodir/q.csv"},
                    {},
                    "tamru-fit: --output nodir/q.csv: the folder nodir does "
                    "not exist\n",
                    2},
        RefusalCase{"CalibrateUnknownMethod",
                    calibrate({"-m", "simplex"}),
                    {},
                    "tamru-fit: unknown method \"simplex\": sceua, dds, "
                    "cmaes, sade or pso\n",
                    2},
        // Below one generation of 10 particles a free parameter.
        RefusalCase{"CalibrateBudgetBelowAGeneration",
                    calibrate({"--warmup", "0", "-m", "pso", "--budget", "129"}),
                    {},
                    "tamru-fit: pso needs a budget of at least 130 here\n",
                    2},
        RefusalCase{"ResumeEmptiedCheckpoint",
                    calibrate({"--warmup", "0", "--resume"}),
                    {{"c.txt", ""}},
                    "tamru-fit: c.txt: cannot resume: checkpoint line 1 is "
                    "damaged: the text is empty\n",
                    2},
        RefusalCase{"ResumeCheckpointWithCrLf",
                    calibrate({"--warmup", "0", "--resume"}),
                    {{"c.txt", "tamru-search-checkpoint 2\r\ninputs\r\n"}},
                    "tamru-fit: c.txt: cannot resume: checkpoint line 1 is "
                    "damaged: a carriage return: the line ends are not the "
                    "ones it was written with\n",
                    2},
        RefusalCase{"ResumeCheckpointCutShort",
                    calibrate({"--warmup", "0", "--resume"}),
                    {{"c.txt", "tamru-search-checkpoint 2\ninputs x\n"}},
                    "tamru-fit: c.txt: cannot resume: checkpoint line 2 is "
                    "damaged: the last line is not \"end\": cut short, or "
                    "more after its end\n",
                    2},
        // As tamru reports it, under this program's name.
        RefusalCase{"ScoreMissingForcingFile",
                    {"score"},
                    {{"data.txt", nullptr}},
                    "tamru-fit: data.txt: cannot open: No such file or "
                    "directory; no step is run\n",
                    1},
        RefusalCase{"CalibrateMissingForcingFile",
                    calibrate({}),
                    {{"data.txt", nullptr}},
                    "tamru-fit: data.txt: cannot open: No such file or "
                    "directory; no step is run\n"
                    "tamru-fit: the forcing file has problems; nothing is "
                    "calibrated\n",
                    1},
        // A parameter file that cannot be read is named, never blamed on a
        // parameter's domain for the zeros that stand in for its values.
        RefusalCase{"ScoreMissingParameterFile",
                    {"score"},
                    {{"var.txt", nullptr}},
                    "tamru-fit: var.txt: cannot open: No such file or "
                    "directory; every parameter is 0\n",
                    1},
        RefusalCase{"ScoreParameterFileOfNoNumber",
                    {"score", "-p", "p.txt"},
                    {{"p.txt", "abc\n"}},
                    "tamru-fit: p.txt: parameter 1 of 14 could not be read: "
                    "not a number; parameters 1 to 14 are 0\n",
                    1},
        RefusalCase{"ScoreParameterFileWithTwoByteOrderMarks",
                    {"score", "-p", "p.txt"},
                    {{"p.txt", "\xEF\xBB\xBF\xEF\xBB\xBF" "0\n1\n8\n"}},
                    "tamru-fit: p.txt: parameter 1 of 14 could not be read: "
                    "not a number; parameters 1 to 14 are 0\n",
                    1},
        RefusalCase{"SimulateParameterFileCutShort",
                    {"simulate", "-p", "p.txt", "--output", "q.csv"},
                    {{"p.txt", "0\n1\n8\n"}},
                    "tamru-fit: p.txt: parameter 4 of 14 could not be read: "
                    "end of file; parameters 4 to 14 are 0\n",
                    1},
        // Outputs over inputs or over each other.
        RefusalCase{"OutputIsTheForcing",
                    calibrate({"--output", "data.txt"}),
                    {},
                    "tamru-fit: --output data.txt is the same file as the "
                    "forcing file data.txt: it would be overwritten\n",
                    2},
        RefusalCase{"CheckpointIsTheForcing",
                    {"calibrate", "--checkpoint", "./data.txt"},
                    {},
                    "tamru-fit: --checkpoint ./data.txt is the same file as "
                    "the forcing file data.txt: it would be overwritten\n",
                    2},
        RefusalCase{"TraceIsTheOutput",
                    {"calibrate", "--trace", "x.txt", "--output", "x.txt"},
                    {},
                    "tamru-fit: --trace x.txt is the same file as --output "
                    "x.txt: it would be overwritten\n",
                    2},
        RefusalCase{"TraceThroughADanglingLinkIsTheCheckpoint",
                    {"calibrate", "--trace", "t-link", "--checkpoint",
                     "c.txt"},
                    {},
                    "tamru-fit: --checkpoint c.txt is the same file as "
                    "--trace t-link: it would be overwritten\n",
                    2,
                    {{"t-link", "c.txt"}}},
        RefusalCase{"OutputIsTheFoldersBounds",
                    calibrate({"--output", "bounds.txt"}),
                    {{"bounds.txt", "imperviousFraction 0.02\n"}},
                    "tamru-fit: --output bounds.txt is the same file as the "
                    "bounds file bounds.txt: it would be overwritten\n",
                    2},
        RefusalCase{"OutputIsTheFoldersParameters",
                    calibrate({"--output", "var.txt"}),
                    {},
                    "tamru-fit: --output var.txt is the same file as the "
                    "parameter file var.txt: it would be overwritten\n",
                    2},
        RefusalCase{"TraceIsTheCheckpointJournal",
                    {"calibrate", "--checkpoint", "c.txt", "--trace",
                     "c.txt.journal"},
                    {},
                    "tamru-fit: the checkpoint journal c.txt.journal is the "
                    "same file as --trace c.txt.journal: it would be "
                    "overwritten\n",
                    2},
        RefusalCase{"ProvenanceIsTheCatchment",
                    calibrate({"--output", "out.txt"}),
                    {},
                    "tamru-fit: the provenance file out.json is the same file "
                    "as the catchment file catchment.txt: it would be "
                    "overwritten\n",
                    2,
                    {{"out.json", "catchment.txt"}}},
        // Bad input.
        RefusalCase{"DanglingCatchmentLink",
                    {"score"},
                    {{"catchment.txt", nullptr}},
                    "tamru-fit: catchment.txt: cannot open: No such file or "
                    "directory\n",
                    2,
                    {{"catchment.txt", "gone.txt"}}},
        RefusalCase{"NegativeOrdinate",
                    {"score"},
                    {{"catchment.txt", "area 3.6\nunitHydrograph 1 -1\n"}},
                    "tamru-fit: catchment.txt: line 2: the unit-hydrograph "
                    "ordinate -1 is outside its domain [0, inf)\n",
                    2},
        RefusalCase{"FoldersBoundsOutsideTheDomain",
                    calibrate({}),
                    {{"bounds.txt", "\nfreeWaterCapacity 0 60\n"}},
                    "tamru-fit: bounds.txt: line 2: freeWaterCapacity 0 is "
                    "outside its domain (0, inf)\n",
                    2},
        RefusalCase{"StepCountWithAFraction",
                    {"score"},
                    {{"data.txt", "4.0\n0 0 16\n0 0 8\n0 0 -999\n0 0 2\n"}},
                    "tamru-fit: data.txt: the step count (value 1) is not a "
                    "whole number standing alone (\"1008\", not \"1008.0\"); "
                    "no step is run\n",
                    1},
        // A problem of the forcing file, as a dated file's negative value is.
        // Dated forcing whose rows or times would be misread.
        RefusalCase{"DecimalCommas",
                    {"score", "--forcing", "d.csv"},
                    {{"d.csv", "time,P,E,Q\n2021-06-01T00:00,0,7,0,00,0,1113\n"}},
                    "tamru-fit: d.csv: line 2: has 7 cells, the header has 4; "
                    "every row needs the header's cells (numbers written with "
                    "a decimal comma, 0,5 for 0.5, are the likely cause: write "
                    "them with a decimal point)\n",
                    1},
        RefusalCase{"TwoSeriesOnOneColumn",
                    {"score", "--forcing", "d.csv", "--columns", "P=E"},
                    {{"d.csv", "time,P,E\n2021-06-01T00:00,0,1\n"}},
                    "tamru-fit: the columns map P and E to one column \"E\": "
                    "each series needs its own (e.g. P=rain,E=pet)\n",
                    2},
        RefusalCase{"PeriodWithAnOffsetOnTimesWithout",
                    {"score", "--forcing", "d.csv", "--period",
                     "2021-06-01T01:00+01:00/2021-06-01T02:00"},
                    {{"d.csv", "time,P,E,Q\n2021-06-01T00:00,0,1,1\n"
                               "2021-06-01T01:00,0,1,2\n"
                               "2021-06-01T02:00,0,1,3\n"}},
                    "tamru-fit: the period's time 2021-06-01T01:00+01:00 has "
                    "an offset, but the forcing's times have none: write it "
                    "without one, as the forcing's times are written\n",
                    2},
        RefusalCase{"NegativePrecipitation",
                    {"score"},
                    {{"data.txt", "4\n0 0 16\n0 0 8\n-0.5 0 -999\n0 0 2\n"}},
                    "tamru-fit: data.txt: the precipitation of step 3 is "
                    "-0.5: it must be a finite depth, 0 or more\n",
                    1},
        // Refused as score refuses it, and only for that: the missing
        // parameter file is not told of a request that does not run.
        RefusalCase{"SimulateNegativePrecipitation",
                    {"simulate", "--output", "sim.csv"},
                    {{"data.txt", "4\n0 0 16\n0 0 8\n-0.5 0 -999\n0 0 2\n"},
                     {"var.txt", nullptr}},
                    "tamru-fit: data.txt: the precipitation of step 3 is "
                    "-0.5: it must be a finite depth, 0 or more\n",
                    1},
        RefusalCase{"NegativeEvaporation",
                    calibrate({}),
                    {{"data.txt", "4\n0 0 16\n0 -1e-9 8\n0 0 -999\n0 0 2\n"}},
                    "tamru-fit: data.txt: the evaporation of step 2 is -1e-09: "
                    "it must be a finite depth, 0 or more\n"
                    "tamru-fit: the forcing file has problems; nothing is "
                    "calibrated\n",
                    1},
        RefusalCase{"ConstantObservations",
                    calibrate({"--warmup", "0"}),
                    {{"data.txt", "4\n0 0 5\n0 0 5\n0 0 -999\n0 0 5\n"}},
                    "tamru-fit: the objective kge is undefined for every "
                    "parameter set over the calibration period: the "
                    "observations are constant\n",
                    2},
        RefusalCase{"OneStep",
                    calibrate({"--period", "4:4", "-o", "nse"}),
                    {},
                    "tamru-fit: the objective nse is undefined for every "
                    "parameter set over the calibration period: the "
                    "observations are constant\n",
                    2},
        RefusalCase{"EveryParameterFixed",
                    calibrate({"--warmup", "0", "-b", "b.txt"}),
                    {{"b.txt", fixedBounds}},
                    "tamru-fit: every parameter is fixed: nothing to search\n",
                    2},
        // Counts.
        RefusalCase{"NegativeThreads",
                    calibrate({"-j", "-1"}),
                    {},
                    "tamru-fit: the number of threads must be from 1 to 1024, "
                    "not -1\n",
                    2},
        RefusalCase{"ThreadsBeyond64Bits",
                    calibrate({"-j", "18446744073709551616"}),
                    {},
                    "tamru-fit: the number of threads must be from 1 to 1024, "
                    "not 18446744073709551616\n",
                    2},
        RefusalCase{"ThreadsOfNoNumber",
                    calibrate({"-j", "two"}),
                    {},
                    "--threads: needs a whole number, 0 or more, not \"two\"\n"
                    "Run with --help for more information.\n",
                    2},
        RefusalCase{"ZeroThreads",
                    calibrate({"-j", "0"}),
                    {},
                    "tamru-fit: the number of threads must be from 1 to 1024, "
                    "not 0\n",
                    2},
        RefusalCase{"AbsurdThreads",
                    calibrate({"--threads", "100000"}),
                    {},
                    "tamru-fit: the number of threads must be from 1 to 1024, "
                    "not 100000\n",
                    2},
        RefusalCase{"NegativeWarmup",
                    calibrate({"--warmup", "-5"}),
                    {},
                    "--warmup: needs a whole number, 0 or more, not \"-5\"\n"
                    "Run with --help for more information.\n",
                    2},
        RefusalCase{"ZeroBudget",
                    calibrate({"--budget", "0"}),
                    {},
                    "tamru-fit: the budget must be from 1 to 1000000000, not "
                    "0\n",
                    2},
        RefusalCase{"NegativeBudget",
                    calibrate({"--budget", "-200"}),
                    {},
                    "tamru-fit: the budget must be from 1 to 1000000000, not "
                    "-200\n",
                    2},
        RefusalCase{"NegativeSeed",
                    calibrate({"--seed", "-3"}),
                    {},
                    "tamru-fit: seed must be at least 0, not -3\n",
                    2},
        RefusalCase{"SeedBeyond64Bits",
                    calibrate({"--seed", "18446744073709551616"}),
                    {},
                    "tamru-fit: seed must be at most 18446744073709551615, "
                    "not 18446744073709551616\n",
                    2},
        RefusalCase{"SeedOfNoNumber",
                    calibrate({"--seed", "abc"}),
                    {},
                    "--seed: needs a whole number, 0 or more, not \"abc\"\n"
                    "Run with --help for more information.\n",
                    2},
        RefusalCase{"NoSubcommand",
                    {},
                    {},
                    "A subcommand is required\nRun with --help for more "
                    "information.\n",
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

class Help : public TamruFit,
             public ::testing::WithParamInterface<Arguments> {};

TEST_P(Help, IsPrintedWithStatus0) {
  const Outcome r = fit(GetParam());
  EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, Help,
                         ::testing::Values(Arguments{"--help"},
                                           Arguments{"score", "--help"},
                                           Arguments{"calibrate", "-h"}));

// --- calibrate ---

TEST_F(TamruFit, CalibrationRecoversTheParametersOfASyntheticRecord) {
  writeSyntheticRecord(300, 3);
  write("bounds.txt", threeFreeBounds);
  const Outcome calibrated = fit({"calibrate", "--bounds", "bounds.txt", "-q"});
  ASSERT_EQ(calibrated.status, 0) << calibrated.err;
  EXPECT_EQ(calibrated.err, "");

  std::istringstream written(read("var-calibrated.txt"));
  for (double expected : trueValues) {
    double value = NAN;
    written >> value;
    EXPECT_NEAR(value, expected, 0.01 * expected);
  }

  // tamru reads the file as it is, and the simulation matches the record.
  fs::copy_file(dir_ / "var-calibrated.txt", dir_ / "var.txt");
  const Outcome tamru = run(TAMRU_BINARY, {});
  EXPECT_EQ(tamru.status, 0);
  EXPECT_EQ(tamru.err, "");
  const Outcome scored = fit({"score", "--warmup", "0", "--csv"});
  EXPECT_GT(csvScore(scored.out, "NSE"), 0.999) << scored.out;
}

// The free water of the record holds 20 mm, its range here stops at 10: the
// best value ends at that bound, and the report says so, with the value as
// the parameter file spells it. The other two free parameters end inside.
TEST_F(TamruFit, CalibrationNamesAParameterLeftAtABound) {
  writeSyntheticRecord(300, 3);
  std::string bounds = threeFreeBounds;
  bounds.replace(bounds.find("freeWaterCapacity 5 60"),
                 std::strlen("freeWaterCapacity 5 60"),
                 "freeWaterCapacity 5 10");
  write("bounds.txt", bounds);
  const Outcome calibrated =
      fit({"calibrate", "--bounds", "bounds.txt", "--budget", "2000", "-q"});
  ASSERT_EQ(calibrated.status, 0) << calibrated.err;
  std::istringstream written(read("var-calibrated.txt"));
  std::string value;
  for (int k = 0; k < 9; ++k) written >> value;  // freeWaterCapacity
  value.resize(std::max<std::size_t>(value.size(), 24), ' ');
  EXPECT_NE(calibrated.out.find(
                "\nat a bound (within 1 % of the range; the best may lie "
                "beyond it):\n"
                "  freeWaterCapacity        " +
                value + " upper bound 10\ncalibration: "),
            std::string::npos)
      << calibrated.out;
}

// bounds.txt in the folder is honoured; -b points elsewhere.
TEST_F(HandCase, TheFoldersBoundsAreHonouredUnlessAnotherFileIsGiven) {
  write("bounds.txt", "imperviousFraction 0.05\n");
  write("other.txt", "imperviousFraction 0.07\n");
  const Arguments calibration = {"calibrate", "--warmup", "0", "--budget",
                                 "60",        "-m",       "dds", "-q"};
  ASSERT_EQ(fit(calibration).status, 0);
  EXPECT_EQ(read("var-calibrated.txt").substr(0, 5), "0.05\n");
  ASSERT_EQ(fit(calibration + Arguments{"-b", "other.txt"}).status, 0);
  EXPECT_EQ(read("var-calibrated.txt").substr(0, 5), "0.07\n");
}

// Beside the parameters, where they come from: steps counted from 1.
TEST_F(HandCase, ProvenanceIsWrittenBesideTheParameters) {
  write("bounds.txt", "imperviousFraction 0.05\n");
  const Outcome r = fit({"calibrate", "--period", "2:4", "--validation",
                         "1:3", "--budget", "60", "-m", "dds", "--seed", "5",
                         "-q", "--output", "v.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string json = read("v.json");
  const std::regex expected(
      "\\{\n"
      "  \"program\": \"tamru-fit\",\n"
      // The commit of a build from a git checkout follows the version.
      "  \"version\": \"[0-9]+\\.[0-9]+\\.[0-9]+"
      "(\\+g[0-9a-f]+(\\.dirty)?)?\",\n"
      "  \"start_time\": \"20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:"
      "[0-5][0-9]:[0-6][0-9]Z\",\n"
      "  \"method\": \"dds\",\n"
      "  \"objective\": \"kge\",\n"
      "  \"seed\": 5,\n"
      "  \"budget\": 60,\n"
      "  \"calibration_period\": \\{\"first\": 2, \"last\": 4\\},\n"
      "  \"validation_period\": \\{\"first\": 1, \"last\": 3\\},\n"
      "  \"bounds\": \\{\n"
      "    \"imperviousFraction\": \\[0\\.05, 0\\.05\\],\n"
      "    \"initialMoistureRatio\": \\[0\\.6, 0\\.6\\],\n"
      "(    \"[A-Za-z]+\": \\[[0-9.e-]+, [0-9.e-]+\\],?\n){12}"
      "  \\},\n"
      "  \"evaluations\": 60,\n"
      "  \"stop_reason\": \"the evaluation budget is spent\",\n"
      "  \"best_value\": -?[0-9.e-]+,\n"
      "  \"parameters_at_bounds\": (\\[\\]|\\[\n"
      "(    \\{\"name\": \"[A-Za-z]+\", \"value\": [0-9.e-]+, "
      "\"side\": \"(lower|upper)\", \"bound\": [0-9.e-]+\\},?\n)+"
      "  \\]),\n"
      "  \"forcing_fingerprint\": \"fnv1a64:[0-9a-f]{16}\",\n"
      "  \"catchment_fingerprint\": \"fnv1a64:[0-9a-f]{16}\"\n"
      "\\}\n");
  EXPECT_TRUE(std::regex_match(json, expected)) << json;
  EXPECT_NE(r.out.find("parameters written to v.txt:"), std::string::npos);
}

// The parameters go where a link points, with the mode the file had.
TEST_F(HandCase, OutputThroughALinkReplacesItsTargetAndKeepsItsMode) {
  write("kept.txt", "old\n");
  fs::permissions(dir_ / "kept.txt", fs::perms::owner_read |
                                         fs::perms::owner_write);
  fs::create_symlink("kept.txt", dir_ / "link.txt");
  const Outcome r = fit({"calibrate", "--warmup", "0", "--budget", "60",
                         "-q", "--output", "link.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(fs::status(dir_ / "kept.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string parameters = read("kept.txt");
  EXPECT_EQ(std::count(parameters.begin(), parameters.end(), '\n'), 14);
  EXPECT_TRUE(has("link.json"));
  const std::set<std::string> written = files();
  EXPECT_TRUE(std::none_of(written.begin(), written.end(),
                           [](const std::string& name) {
                             return name.find("partial") != std::string::npos;
                           }));
}

// A device is written straight through, and has no provenance beside it.
TEST_F(HandCase, OutputToADeviceIsWrittenThrough) {
  const Outcome r = fit({"calibrate", "--warmup", "0", "--budget", "60",
                         "-q", "--output", "/dev/null", "--trace",
                         "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(fs::exists("/dev/null.json"));
}

class SameSeed : public TamruFit,
                 public ::testing::WithParamInterface<const char*> {};

TEST_P(SameSeed, GivesTheSameFilesOnOneAndTwoThreads) {
  writeForcing(300, 5);
  const Arguments calibration = {"calibrate", "--warmup", "0", "--budget",
                                 "1000",      "--seed",   "3", "-m",
                                 GetParam(),  "-q"};
  const Outcome one =
      fit(calibration + Arguments{"--threads", "1", "--output", "v1.txt",
                                  "--trace", "t1.csv"});
  const Outcome two =
      fit(calibration + Arguments{"--threads", "2", "--output", "v2.txt",
                                  "--trace", "t2.csv"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(read("v1.txt"), read("v2.txt"));
  const std::string trace = read("t1.csv");
  EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 900);
  EXPECT_EQ(trace, read("t2.csv"));
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, SameSeed,
                         ::testing::Values("sceua", "dds", "cmaes", "sade",
                                           "pso"));

// Long enough that the interruption, sent once the first loop's checkpoint
// is there, comes well before the end.
const Arguments interruptible = {"calibrate", "--warmup", "0", "--budget",
                                 "8000",      "--seed",   "4", "-q"};

TEST_F(TamruFit, InterruptedRunWritesTheBestSoFarAndResumesToTheSameResult) {
  writeForcing(300, 5);
  const Outcome whole = fit(interruptible + Arguments{"--output", "whole.txt",
                                                      "--trace", "whole.csv"});
  ASSERT_EQ(whole.status, 0) << whole.err;

  const Arguments checkpointed =
      interruptible + Arguments{"--checkpoint", "c.txt", "--trace", "t.csv"};
  const pid_t pid =
      start(TAMRU_FIT_BINARY, checkpointed + Arguments{"--threads", "2"});
  const Outcome interrupted = interruptAtCheckpoint(pid, "c.txt");
  ASSERT_EQ(interrupted.status, 130)
      << "not interrupted: " << interrupted.out << interrupted.err;
  EXPECT_TRUE(std::regex_match(
      interrupted.err,
      std::regex("tamru-fit: interrupted after [0-9]+ evaluations; the best "
                 "parameters found so far are in var-calibrated.txt; --resume "
                 "continues from the checkpoint\n")))
      << interrupted.err;
  EXPECT_NE(interrupted.out.find("stopped: interrupted\n"), std::string::npos);

  // The file holds the best parameters found so far: they score what the
  // report says.
  std::smatch best;
  ASSERT_TRUE(std::regex_search(
      interrupted.out, best,
      std::regex("\nbest kge (\\S+); parameters found so far written to "
                 "var-calibrated.txt:\n")))
      << interrupted.out;
  const Outcome scored =
      fit({"score", "--warmup", "0", "--csv", "-p", "var-calibrated.txt"});
  EXPECT_NE(scored.out.find("\nperiod,KGE," + best[1].str() + ",\n"),
            std::string::npos)
      << scored.out;
  // The evaluations done so far are the first ones of the whole run.
  const std::string partialTrace = read("t.csv");
  EXPECT_EQ(read("whole.csv").compare(0, partialTrace.size(), partialTrace), 0);

  const Outcome resumed =
      fit(checkpointed + Arguments{"--resume", "--threads", "1"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(read("var-calibrated.txt"), read("whole.txt"));
  EXPECT_EQ(read("t.csv"), read("whole.csv"));
}

// While a search writes its checkpoint, a second one on the same file is
// refused at once, naming the first's process; the first goes on, and its
// lock goes with it.
TEST_F(TamruFit, ASecondSearchOnOneCheckpointIsRefusedNamingTheFirst) {
  writeForcing(300, 5);
  const Arguments checkpointed =
      interruptible + Arguments{"--checkpoint", "c.txt"};
  const pid_t first = start(TAMRU_FIT_BINARY, checkpointed);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!has("c.txt") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Held still, the first search keeps its lock however long the others
  // take to start on a busy machine.
  kill(first, SIGSTOP);
  const Outcome second =
      fit(checkpointed + Arguments{"--output", "second.txt"});
  const Outcome resumed =
      fit(checkpointed + Arguments{"--output", "second.txt", "--resume"});
  kill(first, SIGINT);
  kill(first, SIGCONT);
  const Outcome stopped = finish(first);
  ASSERT_EQ(stopped.status, 130) << stopped.err;
  const std::string refusal =
      "tamru-fit: c.txt: another search is writing this checkpoint: process " +
      std::to_string(first) + " holds its lock c.txt.lock\n";
  for (const Outcome& refused : {second, resumed}) {
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, refusal);
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_FALSE(has("second.txt"));
  EXPECT_FALSE(has("c.txt.lock"));
  EXPECT_EQ(fit(checkpointed + Arguments{"--resume"}).status, 0);
}

// A checkpoint changed after it was written (state, journal), or written
// by an older version without checksums, is refused, never resumed into
// another result.
struct TamperCase {
  const char* name;
  std::function<void(std::string& state, std::string& journal)> change;
  std::string err;
};

void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class TamperedCheckpoint : public HandCase,
                           public ::testing::WithParamInterface<TamperCase> {};

TEST_P(TamperedCheckpoint, IsRefusedNamingTheFile) {
  const Arguments checkpointed = {"calibrate", "--warmup", "0", "--budget",
                                  "400", "--checkpoint", "c.txt", "-q"};
  ASSERT_EQ(fit(checkpointed).status, 0);
  std::string state = read("c.txt");
  std::string journal = read("c.txt.journal");
  GetParam().change(state, journal);
  write("c.txt", state);
  write("c.txt.journal", journal);
  fs::remove(dir_ / "var-calibrated.txt");

  const Outcome r = fit(checkpointed + Arguments{"--resume"});
  EXPECT_TRUE(std::regex_match(r.err, std::regex(GetParam().err))) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(has("var-calibrated.txt"));
}

// The last digit of the first line that starts with key.
void changeLastDigitOf(std::string& text, const std::string& key) {
  const std::size_t start = text.rfind(key + " ", 0) == 0
                                ? 0
                                : text.find("\n" + key + " ") + 1;
  const std::size_t digit =
      text.find_last_of("0123456789", text.find('\n', start));
  text[digit] = text[digit] == '9' ? '8' : static_cast<char>(text[digit] + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TamperedCheckpoint,
    ::testing::Values(
        TamperCase{"AValueOfTheState",
                   [](std::string& state, std::string&) {
                     changeLastDigitOf(state, "random");
                   },
                   "^tamru-fit: c\\.txt: cannot resume: checkpoint line "
                   "[0-9]+ is damaged: the checksum does not match the lines "
                   "above it: the checkpoint was changed after it was "
                   "written\n$"},
        TamperCase{"AValueOfTheJournal",
                   [](std::string&, std::string& journal) {
                     changeLastDigitOf(journal, "row");
                   },
                   "^tamru-fit: c\\.txt: cannot resume: checkpoint line "
                   "[0-9]+ is damaged: the journal's first [0-9]+ bytes do "
                   "not match the checksum recorded here: the journal was "
                   "changed after it was written\n$"},
        TamperCase{"AnOlderFormatWithoutChecksums",
                   [](std::string& state, std::string&) {
                     state.replace(0, state.find('\n'),
                                   "tamru-search-checkpoint 2");
                     state.erase(state.rfind("checksum "));
                     state += "end\n";
                   },
                   "^tamru-fit: c\\.txt: cannot resume: checkpoint line 1: "
                   "format version 2 of an older program, without "
                   "checksums, is not trusted: start the search again\n$"}),
    [](const auto& info) { return std::string(info.param.name); });

// A checkpoint of one calibration, and attempts to resume another from it.
struct ResumeCase {
  const char* name;
  Arguments arguments;  // after "calibrate"
  std::string err;
  // Files changed after the checkpoint (name, text).
  std::vector<std::pair<const char*, const char*>> files = {};
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class RefusedResume : public HandCase,
                      public ::testing::WithParamInterface<ResumeCase> {};

const Arguments checkpointed = {"--warmup", "0", "--budget",     "400",
                                "--seed",   "1", "--checkpoint", "c.txt"};

// The checkpointed calibration's options with one option's value changed,
// or the option added.
Arguments changed(const std::string& option, const std::string& value) {
  Arguments arguments = checkpointed;
  const auto at = std::find(arguments.begin(), arguments.end(), option);
  if (at == arguments.end()) return arguments + Arguments{option, value};
  at[1] = value;
  return arguments;
}

TEST_P(RefusedResume, SaysWhyAndLeavesEverythingAsItWas) {
  const Arguments quietWithTrace = {"--trace", "t.csv", "-q"};
  const Outcome first =
      fit(Arguments{"calibrate"} + checkpointed + quietWithTrace);
  ASSERT_EQ(first.status, 0) << first.err;
  fs::remove(dir_ / "var-calibrated.txt");
  fs::remove(dir_ / "var-calibrated.json");
  fs::remove(dir_ / "t.csv");
  const std::string checkpoint = read("c.txt");
  write("b.txt", "imperviousFraction 0.02\n");
  for (const auto& [name, text] : GetParam().files) {
    write(name, text);
  }

  const Outcome r = fit(Arguments{"calibrate"} + GetParam().arguments +
                        quietWithTrace + Arguments{"--resume"});
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(has("var-calibrated.txt"));
  EXPECT_FALSE(has("var-calibrated.json"));
  EXPECT_FALSE(has("t.csv"));
  EXPECT_EQ(read("c.txt"), checkpoint);
}

std::string anotherCalibration(const std::string& trailer) {
  return "tamru-fit: c.txt: cannot resume: the checkpoint is of another "
         "calibration; this one is \"tamru-fit calibrate checkpoint: " +
         trailer + "\"\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedResume,
    ::testing::Values(
        ResumeCase{"AnotherSeed", changed("--seed", "2"),
                   anotherCalibration("method cmaes, objective kge, seed 2, "
                                      "budget 400, steps 4, period 1 to 4")},
        ResumeCase{"AnotherBudget", changed("--budget", "401"),
                   anotherCalibration("method cmaes, objective kge, seed 1, "
                                      "budget 401, steps 4, period 1 to 4")},
        ResumeCase{"AnotherMethod", changed("-m", "dds"),
                   anotherCalibration("method dds, objective kge, seed 1, "
                                      "budget 400, steps 4, period 1 to 4")},
        ResumeCase{"AnotherObjective", changed("-o", "nse"),
                   anotherCalibration("method cmaes, objective nse, seed 1, "
                                      "budget 400, steps 4, period 1 to 4")},
        ResumeCase{"AnotherPeriod", changed("--warmup", "1"),
                   anotherCalibration("method cmaes, objective kge, seed 1, "
                                      "budget 400, steps 4, period 2 to 4")},
        // The options are the same; the data's fingerprints tell.
        ResumeCase{"OtherBounds", changed("--bounds", "b.txt"),
                   "tamru-fit: c.txt: cannot resume: the bounds changed "
                   "since the checkpoint was written\n"},
        ResumeCase{"ObservationsTimesThree",
                   checkpointed,
                   "tamru-fit: c.txt: cannot resume: the forcing changed "
                   "since the checkpoint was written\n",
                   {{"data.txt", "4\n0 0 48\n0 0 24\n0 0 -999\n0 0 6\n"}}},
        ResumeCase{"OtherCatchmentAndBounds",
                   changed("--bounds", "b.txt"),
                   "tamru-fit: c.txt: cannot resume: the catchment and the "
                   "bounds changed since the checkpoint was written\n",
                   {{"catchment.txt", "area 7.2\nunitHydrograph 20\n"}}},
        ResumeCase{"NoCheckpointFile", changed("--checkpoint", "none.txt"),
                   "tamru-fit: none.txt: cannot resume: No such file or "
                   "directory\n"},
        ResumeCase{"NoCheckpointNamed",
                   {"--warmup", "0", "--budget", "400", "--seed", "1"},
                   "tamru-fit: --resume needs --checkpoint FILE\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- snow ---

// A dated CSV of storms over 200 hours with the air temperature given
// (every hour the same text), the example's parameters and the snow's.
class SnowCase : public TamruFit {
 protected:
  void writeSnowForcing(const std::string& temperature) {
    std::string csv = "time,P,E,Q,T\n";
    for (int h = 0; h < 200; ++h) {
      char row[96];
      std::snprintf(row, sizeof row, "2021-03-%02dT%02d:00,%s,0.1,%g,%s\n",
                    1 + h / 24, h % 24, h % 13 < 3 ? "2.5" : "0",
                    1 + 0.01 * h, temperature.c_str());
      csv += row;
    }
    write("f.csv", csv);
    write("noT.csv", "time,P,E,Q\n2021-03-01T00:00,0,0.1,1\n");
    write("b.txt", "snowfallCorrection 0.7 1\n");
    write("var.txt", modelValues);
    write("snow.txt", modelValues + "-0.5\n1\n1.1\n3\n0\n0.05\n0.1\n");
  }
  const std::string modelValues =
      "0.02\n0.6\n20\n60\n40\n0.3\n0.9\n0.1\n20\n1.2\n0.4\n0.1\n0.99\n0.8\n";
};

// Warmer than every threshold: the same series, to the byte, with and
// without the routine; and the pack's series are 0.
TEST_F(SnowCase, AWarmRunWritesTheSeriesOfARunWithoutSnow) {
  writeSnowForcing("12.5");
  const Outcome without =
      fit({"simulate", "--forcing", "f.csv", "--output", "a.csv",
           "--series", "all"});
  ASSERT_EQ(without.status, 0) << without.err;
  const Outcome with =
      fit({"simulate", "--snow", "--forcing", "f.csv", "-p", "snow.txt",
           "--output", "b.csv", "--series",
           "surface_flow,interflow,groundwater_flow,tension_water,free_water"});
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(read("a.csv"), read("b.csv"));
  const Outcome scored = fit({"score", "--csv", "--forcing", "f.csv"});
  const Outcome snowScored =
      fit({"score", "--csv", "--snow", "--forcing", "f.csv", "-p", "snow.txt"});
  EXPECT_EQ(scored.out, snowScored.out);
}

struct SnowRefusal : case_table::NamedCase {
  const char* temperature;
  Arguments arguments;
  int status;
  const char* says;
};

class SnowRefusals : public SnowCase,
                     public ::testing::WithParamInterface<SnowRefusal> {};

TEST_P(SnowRefusals, NameTheirCause) {
  writeSnowForcing(GetParam().temperature);
  const Outcome r = fit(GetParam().arguments);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SnowRefusals,
    ::testing::Values(
        SnowRefusal{{"NoTemperatureColumn"}, "1",
                    {"score", "--snow", "--forcing", "noT.csv", "-p",
                     "snow.txt"},
                    2, "no column T"},
        SnowRefusal{{"NaNTemperature"}, "NA",
                    {"score", "--snow", "--forcing", "f.csv", "-p",
                     "snow.txt"},
                    2, "step 1 (2021-03-01T00:00) has none"},
        SnowRefusal{{"NaNTemperatureBeforeASearch"}, "NA",
                    {"calibrate", "--snow", "--forcing", "f.csv", "--budget",
                     "50"},
                    2, "step 1 (2021-03-01T00:00) has none"},
        SnowRefusal{{"ModelValuesOnly"}, "1",
                    {"score", "--snow", "--forcing", "f.csv"},
                    1, "parameter 15 of 21 could not be read"},
        SnowRefusal{{"SnowSeriesWithoutSnow"}, "1",
                    {"simulate", "--forcing", "f.csv", "--output", "q.csv",
                     "--series", "melt"},
                    2, "comes from the snow routine"},
        SnowRefusal{{"SnowBoundsWithoutSnow"}, "1",
                    {"calibrate", "--forcing", "f.csv", "--bounds", "b.txt",
                     "--budget", "50"},
                    2, "snowfallCorrection, a parameter of the snow routine"}),
    case_table::CaseName());

}  // namespace
}  // namespace e2e
}  // namespace tamru
