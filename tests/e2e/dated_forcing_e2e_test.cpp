// tamru-fit on dated forcing as its users run it: the same record as
// data.txt and as a dated CSV gives the same calibration, gaps are refused,
// and the simulated series is tamru's discharge.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/number_format.h"
#include "tests/e2e/e2e_support.h"

namespace tamru {
namespace e2e {
namespace {

constexpr int twoYears = 17520;
constexpr int emptyObservationStep = 9000;  // in the calibration year

// Hour `step` (from 1) of a series starting 2021-01-01T00:00, written as a
// gauge export writes it, with a blank between date and time.
std::string timeOfStep(int step) {
  static const int monthDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  int day = (step - 1) / 24;
  const int hour = (step - 1) % 24;
  int year = 2021;
  for (; day >= 365; day -= 365) {
    ++year;  // 2021 and 2022 have no leap day
  }
  int month = 0;
  while (day >= monthDays[month]) {
    day -= monthDays[month++];
  }
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:00", year, month + 1,
                day + 1, hour);
  return text;
}

class DatedForcing : public ProgramTest {
 protected:
  // Two years of the example's weather generator, as data.txt (one
  // observation -999) and as data.csv (the same cell empty), the values
  // copied as text.
  void SetUp() override {
    ProgramTest::SetUp();
    const Outcome made =
        run(PYTHON3, {MAKE_FORCING_SCRIPT, "--steps", std::to_string(twoYears),
                      "--seed", "5", "generated.txt"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::istringstream generated(read("generated.txt"));
    int count = 0;
    generated >> count;
    std::string data = std::to_string(count) + "\n";
    std::string csv = "time,P,E,Q\n";
    int step = 1;
    for (std::string P, E, Q; generated >> P >> E >> Q; ++step) {
      const bool empty = step == emptyObservationStep;
      data += P + " " + E + " " + (empty ? "-999" : Q) + "\n";
      csv += timeOfStep(step) + "," + P + "," + E + "," + (empty ? "" : Q) +
             "\n";
      rows_.push_back(csv.substr(csv.rfind('\n', csv.size() - 2) + 1));
    }
    write("data.txt", data);
    write("data.csv", csv);
    write("var.txt", parameters);
  }

  Outcome fit(const Arguments& arguments) {
    return run(TAMRU_FIT_BINARY, arguments);
  }

  std::vector<std::string> rows_;  // data.csv's rows, line ends included
  const char* const parameters =
      "0.2 0.05 20 70 30 1.2 0.8 0.25 30 1.5 0.7 0.2 0.98 0.8\n";
};

TEST_F(DatedForcing, CalibrationOverADatePeriodEqualsTheSameSteps) {
  const Arguments common = {"--budget", "300", "--seed", "3", "-q", "-j", "2"};
  Arguments dated = {"calibrate", "--forcing", "data.csv", "--period",
                     "2022-01-01/2022-12-31", "--validation",
                     "2021-07-01/2021-07-31", "--output", "dated.txt"};
  Arguments stepped = {"calibrate", "--period", "8761:17520", "--output",
                       "stepped.txt"};
  dated.insert(dated.end(), common.begin(), common.end());
  stepped.insert(stepped.end(), common.begin(), common.end());
  const Outcome byDate = fit(dated);
  const Outcome bySteps = fit(stepped);
  ASSERT_EQ(byDate.status, 0) << byDate.err;
  ASSERT_EQ(bySteps.status, 0) << bySteps.err;
  EXPECT_EQ(read("dated.txt"), read("stepped.txt"));
  EXPECT_NE(byDate.out.find("calibration: steps 8761 to 17520"),
            std::string::npos)
      << byDate.out;
  EXPECT_NE(byDate.out.find("2022-01-01T00:00 to 2022-12-31T23:00"),
            std::string::npos)
      << byDate.out;
  // The provenance gives the periods' times beside their steps when the
  // forcing is dated, and only the steps when it is not.
  const std::string datedJson = read("dated.json");
  EXPECT_NE(datedJson.find("\"calibration_period\": {\"first\": 8761, "
                           "\"last\": 17520, \"first_time\": "
                           "\"2022-01-01T00:00\", \"last_time\": "
                           "\"2022-12-31T23:00\"},\n"),
            std::string::npos)
      << datedJson;
  EXPECT_NE(datedJson.find("\"validation_period\": {\"first\": 4345, "
                           "\"last\": 5088, \"first_time\": "
                           "\"2021-07-01T00:00\", \"last_time\": "
                           "\"2021-07-31T23:00\"},\n"),
            std::string::npos)
      << datedJson;
  EXPECT_NE(read("stepped.json")
                .find("\"calibration_period\": {\"first\": 8761, "
                      "\"last\": 17520},\n"),
            std::string::npos);
}

TEST_F(DatedForcing, DataTxtWithAStartTakesDatesAndDurations) {
  const Outcome stepped = fit({"score", "--period", "8761:", "--csv"});
  const Outcome dated = fit({"score", "--start", "2021-01-01 00:00",
                             "--warmup", "P1Y", "--csv"});
  ASSERT_EQ(dated.status, 0) << dated.err;
  EXPECT_EQ(dated.out, stepped.out);
  // A warm-up of 365 days leaves nothing before the end of 2021.
  const Outcome nothingLeft =
      fit({"score", "--start", "2021-01-01T00:00", "--warmup", "P365D",
           "--period", "/2021-12-31T23:00"});
  EXPECT_EQ(nothingLeft.status, 2);
  EXPECT_EQ(nothingLeft.err,
            "tamru-fit: a warm-up of 8760 steps leaves nothing to score "
            "before the last step 8760\n");
}

TEST_F(DatedForcing, AMissingHourIsRefusedNamingLineAndTimes) {
  std::string csv = "time,P,E,Q\n";
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    if (k != 99) {
      csv += rows_[k];
    }
  }
  write("gap.csv", csv);
  const Outcome outcome =
      fit({"calibrate", "--forcing", "gap.csv", "--budget", "50", "-q"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("gap.csv: line 101: 2021-01-05T04:00 after "
                             "2021-01-05T02:00: 1 hour is missing"),
            std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(dir_ / "var-calibrated.txt"));
}

TEST_F(DatedForcing, SimulatedDischargeIsTamrusResult) {
  const Outcome simulated = fit({"simulate", "--forcing", "data.csv",
                                 "--output", "sim.csv", "--series", "all"});
  ASSERT_EQ(simulated.status, 0) << simulated.err;
  ASSERT_EQ(run(TAMRU_BINARY, {}).status, 0);
  std::istringstream result(read("result.txt"));
  std::istringstream series(read("sim.csv"));
  std::string line;
  std::getline(series, line);
  EXPECT_EQ(line,
            "time,discharge (m3 s-1),surface_flow (m3 s-1),interflow (m3 s-1),"
            "groundwater_flow (m3 s-1),tension_water (mm),free_water (mm)");
  int step = 1;
  for (std::string expected; std::getline(series, line) && result >> expected;
       ++step) {
    const std::size_t comma = line.find(',');
    ASSERT_EQ(line.substr(0, comma), timeOfStep(step).replace(10, 1, "T"));
    const double discharge = std::stod(line.substr(comma + 1));
    ASSERT_EQ(formatNumber(discharge), expected) << "step " << step;
  }
  EXPECT_EQ(step, twoYears + 1);
}

TEST_F(DatedForcing, SimulateNeverReplacesAnInput) {
  const std::string before = read("data.csv");
  const Outcome outcome =
      fit({"simulate", "--forcing", "data.csv", "--output", "./data.csv"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "tamru-fit: --output ./data.csv is the same file as the forcing "
            "file data.csv: it would be overwritten\n");
  EXPECT_EQ(read("data.csv"), before);
}

}  // namespace
}  // namespace e2e
}  // namespace tamru
