#include "model/potential_evaporation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/case_table.h"

namespace tamru {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

struct RadiationCase : NamedCase {
  Site site;
  ClockHour hour;
  double radiation;  // MJ m-2 in the hour
};

class Radiation : public ::testing::TestWithParam<RadiationCase> {};

// Worked from the equations, with their intermediate values below: δ the
// declination, dr the inverse relative distance, ω the hour angle of the
// middle of the hour and ωs the sunset hour angle, in radians. Each sunlit
// value agrees to 1e-10 with the integral of the sun's height over the
// hour taken in 20000 slices, which knows no clamp.
TEST_P(Radiation, IsTheSunlitPartOfTheHour) {
  const RadiationCase& c = GetParam();
  EXPECT_NEAR(extraterrestrialRadiation(c.site, c.hour), c.radiation, 1e-12);
  EXPECT_GE(extraterrestrialRadiation(c.site, c.hour), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, Radiation,
    ::testing::Values(
        // 21 June, 12:00-13:00 UTC at 45°N on Greenwich: δ = 0.409,
        // dr = 0.967538, Sc = -0.025 h, ω = 0.124355, ωs = 2.019106.
        RadiationCase{{"MidLatitudeSummerNoon"},
                      {45, 0},
                      {172, 12.5, 0},
                      4.394446252991466},
        // 1 January, 10:00-11:00 at +02:00, 33.9°S 18.4°E: δ = -0.401008,
        // dr = 1.032995, ω = -0.610905, ωs = 1.859703.
        RadiationCase{{"SouthernSummerMorningInItsZone"},
                      {-33.9, 18.4},
                      {1, 10.5, 2},
                      4.278707906012911},
        // 21 March, 12:00-13:00 at -05:00 on the equator at 75°W: the
        // zone's centre; ωs = π/2 less a hair (δ = -0.005261).
        RadiationCase{{"EquatorInItsZoneCentre"},
                      {0, -75},
                      {80, 12.5, -5},
                      4.913997373421027},
        // Sunset inside 19:00-20:00 (ω2 = 2.087849 > ωs = 2.019106): only
        // the part before it.
        RadiationCase{{"SunsetClampsTheEnd"},
                      {45, 0},
                      {172, 19.5, 0},
                      0.20361729293964173},
        // Sunrise inside 04:00-05:00 (ω1 = -2.100940 < -ωs).
        RadiationCase{{"SunriseClampsTheStart"},
                      {45, 0},
                      {172, 4.5, 0},
                      0.17665163822706278},
        RadiationCase{{"Night"}, {45, 0}, {172, 0.5, 0}, 0},
        // 21 December at 80°N: -tan φ tan δ > 1, ωs = 0.
        RadiationCase{{"PolarNightNoon"}, {80, 0}, {355, 12.5, 0}, 0},
        // 21 June at 80°N: ωs = π. 00:00-01:00 reaches back across solar
        // midnight (ω1 = -3.148137 < -π): both pieces shine; cutting the
        // hour at -π would give 1.0862872906026337.
        RadiationCase{{"MidnightSunAcrossSolarMidnight"},
                      {80, 0},
                      {172, 0.5, 0},
                      1.1139357173294802},
        RadiationCase{{"MidnightSunBeforeSolarMidnight"},
                      {80, 0},
                      {172, 23.5, 0},
                      1.1152278600102608},
        // At the poles the sun's height is the same all day: the hour
        // gets (12 · 60 / π) Gsc dr (π / 12) sin δ.
        RadiationCase{{"NorthPoleInJune"},
                      {90, 0},
                      {172, 5.5, 0},
                      1.8931272820821026},
        RadiationCase{{"SouthPoleInDecember"},
                      {-90, 0},
                      {355, 17.5, 0},
                      2.0201882384448147},
        RadiationCase{{"NorthPoleInDecember"}, {90, 0}, {355, 12.5, 0}, 0},
        // 10°N 170°E on a -10:00 clock: 10:00-11:00 is about 07:50 solar
        // time of the next day (ω = 5.185687, less 2π: -1.097498).
        RadiationCase{{"SiteFarFromItsZone"},
                      {10, 170},
                      {100, 10.5, -10},
                      2.2848024839723666}),
    CaseName());

// The hours of a day at the pole differ by nothing but the hour angle,
// which the pole does not see.
TEST(HourlyRadiation, IsTheSameEveryHourAtThePole) {
  const double noon = extraterrestrialRadiation({90, 0}, {172, 12.5, 0});
  for (double middle = 0.5; middle < 24; middle += 1) {
    EXPECT_NEAR(extraterrestrialRadiation({90, 0}, {172, middle, 0}), noon,
                1e-13)
        << middle;
  }
}

// The sun is where it is whatever clock reads it: the same hour on UTC
// and on +03:00 (three hours ahead) moves only by FAO's 0.06667 h a
// degree for 1/15, 0.00015 h here (3.791979 against 3.792033 MJ m-2);
// a clock's offset taken the wrong way would move it by 6 hours.
TEST(HourlyRadiation, IsTheSameHourOnAnotherClock) {
  const double utc = extraterrestrialRadiation({50, 10}, {200, 9.5, 0});
  const double ahead = extraterrestrialRadiation({50, 10}, {200, 12.5, 3});
  EXPECT_NEAR(utc, 3.792032953789097, 1e-12);
  EXPECT_NEAR(ahead, 3.7919786044029706, 1e-12);
}

struct EvaporationCase : NamedCase {
  double radiation;
  double T;
  double evaporation;  // mm in the hour
};

class TemperatureEvaporation : public ::testing::TestWithParam<EvaporationCase> {};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST_P(TemperatureEvaporation, FollowsTheTemperatureAboveMinusFive) {
  const EvaporationCase& c = GetParam();
  const double evaporation = temperatureEvaporation(c.radiation, c.T);
  if (std::isnan(c.evaporation)) {
    EXPECT_TRUE(std::isnan(evaporation));
  } else {
    EXPECT_DOUBLE_EQ(evaporation, c.evaporation);
  }
}

// PE = Re / (2.45 · 1000) m · 1000 mm/m · (T + 5) / 100.
INSTANTIATE_TEST_SUITE_P(
    Worked, TemperatureEvaporation,
    ::testing::Values(
        // 4.9 / 2450 = 0.002 m = 2 mm; (20 + 5) / 100 = 0.25.
        EvaporationCase{{"Warm"}, 4.9, 20, 0.5},
        EvaporationCase{{"Freezing"}, 4.9, 0, 0.1},
        EvaporationCase{{"JustAboveMinusFive"}, 4.9, -4, 0.02},
        EvaporationCase{{"MinusFiveExactly"}, 4.9, -5, 0},
        EvaporationCase{{"BelowMinusFive"}, 4.9, -30, 0},
        EvaporationCase{{"NoSun"}, 0, 25, 0},
        EvaporationCase{{"MissingTemperature"}, 4.9, nan, nan},
        EvaporationCase{{"ColdestTemperature"}, 4.9, -inf, 0},
        EvaporationCase{{"HottestTemperature"}, 4.9, inf, inf}),
    CaseName());

}  // namespace
}  // namespace tamru
