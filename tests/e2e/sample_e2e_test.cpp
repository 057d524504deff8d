// tamru-fit sample as its users run it: the draws and the band as files,
// the same on any number of threads, its refusals before any run.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace e2e {
namespace {

Arguments operator+(Arguments first, const Arguments& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

std::size_t linesOf(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string headerOf(const std::string& csv) {
  return csv.substr(0, csv.find('\n'));
}

// 300 hours of the example's weather generator; 3 chains over steps 101 to
// 200, validation 201 to 300.
const Arguments base = {"sample",       "--period", "101:200",
                        "--validation", "201:300",  "--seed",
                        "3",            "-q"};
const Arguments sampling =
    base + Arguments{"--budget", "600", "--rhat", "0"};

class Sample : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const Outcome made = run(PYTHON3, {MAKE_FORCING_SCRIPT, "--steps", "300",
                                       "--seed", "5", "data.txt"});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  Outcome fit(const Arguments& arguments) {
    return run(TAMRU_FIT_BINARY, arguments);
  }
};

TEST_F(Sample, GivesTheSameDrawsAndBandOnOneAndTwoThreads) {
  const Outcome one = fit(sampling + Arguments{"-j", "1", "--draws", "d1.csv",
                                               "--band", "b1.csv"});
  const Outcome two = fit(sampling + Arguments{"-j", "2", "--draws", "d2.csv",
                                               "--band", "b2.csv"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(read("d1.csv"), read("d2.csv"));
  EXPECT_EQ(read("b1.csv"), read("b2.csv"));
}

// Chains and draws counted from 1, every draw of every chain; the band a
// row a step of each period, steps counted from 1; the report gives each
// period's coverage and each value's diagnostics.
TEST_F(Sample, WritesEveryDrawAndABandRowForEveryStepOfBothPeriods) {
  const Outcome r = fit(sampling + Arguments{"-l", "heteroscedastic",
                                             "--draws", "d.csv", "--band",
                                             "b.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string draws = read("d.csv");
  EXPECT_EQ(headerOf(draws),
            "chain,draw,log_likelihood,imperviousFraction,"
            "upperTensionCapacity,lowerTensionCapacity,deepTensionCapacity,"
            "tensionCurveExponent,evaporationFactor,deepEvaporationFactor,"
            "freeWaterCapacity,freeWaterCurveExponent,interflowOutflowRate,"
            "groundwaterOutflowRate,groundwaterRecession,interflowRecession,"
            "sigma0,sigma1");
  EXPECT_EQ(linesOf(draws), 1u + 600u);
  EXPECT_EQ(draws.substr(draws.find('\n') + 1, 4), "1,1,");
  EXPECT_NE(draws.find("\n3,200,"), std::string::npos);
  EXPECT_EQ(draws.find("\n3,201,"), std::string::npos);
  const std::string band = read("b.csv");
  EXPECT_EQ(headerOf(band),
            "step,period,observed,lower,median,upper,param_lower,param_upper");
  EXPECT_EQ(linesOf(band), 1u + 200u);
  EXPECT_NE(band.find("\n101,calibration,"), std::string::npos);
  EXPECT_NE(band.find("\n300,validation,"), std::string::npos);
  EXPECT_NE(r.out.find("200 draws a chain, the first 100 burn-in"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("calibration 101:200: 95 % band holds "),
            std::string::npos);
  EXPECT_NE(r.out.find("validation 201:300: 95 % band holds "),
            std::string::npos);
  EXPECT_NE(r.out.find("  sigma1 "), std::string::npos);
}

// The help lists the likelihoods from the library's table.
TEST_F(Sample, HelpIsPrintedWithStatus0) {
  const Outcome r = fit({"sample", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("heteroscedastic_ar1: heteroscedastic errors"),
            std::string::npos)
      << r.out;
}

// An error parameter fixed in the bounds file is not sampled.
TEST_F(Sample, TheBoundsFileFixesAnErrorParameter) {
  write("b.txt", "sigma1 0.05\nimperviousFraction 0.02\n");
  const Outcome r = fit(sampling + Arguments{"-l", "heteroscedastic", "-b",
                                             "b.txt", "--draws", "d.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string header = headerOf(read("d.csv"));
  EXPECT_EQ(header.find("sigma1"), std::string::npos) << header;
  EXPECT_EQ(header.find("imperviousFraction"), std::string::npos) << header;
  EXPECT_NE(header.find(",sigma0"), std::string::npos) << header;
}

// Long enough that the interruption, sent once the first checkpoint is
// there, comes well before the end.
const Arguments interruptible =
    base + Arguments{"--budget", "30000", "--rhat", "0"};

TEST_F(Sample, AnInterruptedSamplingResumesToTheFilesOfAnUninterruptedOne) {
  const Outcome whole = fit(interruptible + Arguments{"--draws", "whole.csv",
                                                      "--band", "wb.csv"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const Arguments checkpointed =
      interruptible + Arguments{"--checkpoint", "c.txt", "--draws", "d.csv",
                                "--band", "b.csv"};
  const pid_t pid = start(TAMRU_FIT_BINARY, checkpointed + Arguments{"-j", "2"});
  const Outcome interrupted = interruptAtCheckpoint(pid, "c.txt");
  ASSERT_EQ(interrupted.status, 130)
      << "not interrupted: " << interrupted.out << interrupted.err;
  EXPECT_TRUE(std::regex_match(
      interrupted.err,
      std::regex("tamru-fit: interrupted after [0-9]+ runs; nothing is "
                 "written; --resume continues from the checkpoint\n")))
      << interrupted.err;
  EXPECT_FALSE(fs::exists(dir_ / "d.csv"));
  const Outcome resumed =
      fit(checkpointed + Arguments{"--resume", "-j", "1"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(read("d.csv"), read("whole.csv"));
  EXPECT_EQ(read("b.csv"), read("wb.csv"));
  // A resume with more chains is of another sampling.
  const Outcome other = fit(base + Arguments{"--budget", "30000", "--rhat",
                                             "0", "--checkpoint", "c.txt",
                                             "--resume", "--chains", "4"});
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("c.txt: cannot resume: the checkpoint is of "
                           "another sampling"),
            std::string::npos)
      << other.err;
}

struct RefusalCase : case_table::NamedCase {
  Arguments more;
  const char* bounds;  // the bounds file b.txt, when not null
  const char* message;
};

class SampleRefusal : public Sample,
                      public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SampleRefusal, SaysWhyAndWritesNothing) {
  if (GetParam().bounds) write("b.txt", GetParam().bounds);
  const Outcome r =
      fit(base + GetParam().more + Arguments{"--draws", "d.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, std::string("tamru-fit: ") + GetParam().message + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "d.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleRefusal,
    ::testing::Values(
        RefusalCase{{"UnknownLikelihood"},
                    {"-l", "laplace"},
                    nullptr,
                    "unknown likelihood \"laplace\": gaussian, "
                    "heteroscedastic or heteroscedastic_ar1"},
        RefusalCase{{"TwoChains"}, {"--chains", "2"}, nullptr,
                    "--chains 2: at least 3"},
        RefusalCase{{"RhatOfOne"}, {"--rhat", "1"}, nullptr,
                    "--rhat must be above 1, or 0 to spend the whole budget"},
        RefusalCase{{"BudgetBelowTenGenerations"}, {"--budget", "29"},
                    nullptr, "--budget 29: at least 30 runs for 3 chains"},
        RefusalCase{{"ErrorBoundOutsideItsDomain"},
                    {"-b", "b.txt"},
                    "sigma 0 1\n",
                    "b.txt: line 1: sigma 0 is outside its domain (0, inf)"},
        RefusalCase{{"BandOverTheForcing"},
                    {"--band", "data.txt"},
                    nullptr,
                    "--band data.txt is the same file as the forcing file "
                    "data.txt: it would be overwritten"},
        RefusalCase{{"NetcdfOverTheDraws"},
                    {"--output", "d.csv"},
                    nullptr,
                    "--output d.csv is the same file as --draws d.csv: it "
                    "would be overwritten"},
        RefusalCase{{"NetcdfInAMissingFolder"},
                    {"--output", "no/d.nc"},
                    nullptr,
                    "--output no/d.nc: the folder no does not exist"}),
    case_table::CaseName());

}  // namespace
}  // namespace e2e
}  // namespace tamru
