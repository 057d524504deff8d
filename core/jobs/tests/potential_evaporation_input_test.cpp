/*
 * Checks addPotentialEvaporation, which gives a forcing without an evaporation of its own an E0 of
 * one value per step computed by the oudin method, and potentialEvaporation beneath it. A table of
 * spoilt inputs checks that each bad or conflicting piece is refused with its message before any
 * value: the method, the latitude and longitude, an offset from UTC, the dated steps, an
 * evaporation given already, and the temperatures. A clock table checks that each hourly step
 * takes the sun at the middle of its hour, on the clock its times are written on, across a year's
 * end, on the last day of a leap year and in a half-hour zone.
 */
#include "core/jobs/potential_evaporation_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/jobs/tests/request_refusal.h"
#include "formats/hourly_time.h"
#include "model/potential_evaporation.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// A latitude or temperature that is not a number must be refused as such.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Three hours of T from 2021-06-21T10:00Z, without E, at 45°N 6°E.
struct PetInputs {
  Forcing forcing;
  // Method, latitude, longitude, and an empty offset from UTC, since the forcing's times carry Z.
  EvaporationRequest request{"oudin", 45.0, 6.0, ""};
  PetInputs() {
    forcing.P = {0, 0, 0};
    forcing.observed = {1, 1, 1};
    forcing.T = {15, 16, 17};
    // The times carry Z, so the forcing's clock is UTC itself.
    startAt("2021-06-21T10:00Z");
  }
  // Copies the start time, its zoning and its offset from the written time; a text without an
  // offset leaves the forcing without one.
  void startAt(const char* text) {
    const WrittenTime start = *readWrittenTime(text);
    forcing.start = start.time;
    forcing.zoning = start.zoning;
    forcing.offset = start.offset;
  }
  // Gives the inputs themselves, in the form refusalOf expects of a fixture.
  const PetInputs& ready() const { return *this; }
};

using SpoiltPet = SpoiltRequest<PetInputs>;

class PetRefusal : public ::testing::TestWithParam<SpoiltPet> {};

TEST_P(PetRefusal, NamesWhatIsWrongBeforeAnyValue) {
  EXPECT_EQ(refusalOf(GetParam(),
                      [](const PetInputs& inputs) {
                        // The inputs are const, so the forcing is copied before E0 is added to it.
                        Forcing forcing = inputs.forcing;
                        addPotentialEvaporation(forcing, inputs.request);
                        // Reached only if no refusal was thrown: then there is one value per step.
                        EXPECT_EQ(forcing.E0.size(), 3u);
                      }),
            GetParam().message);
}

// The poles and the date line are accepted, so both ends of each range are included. Only oudin is
// known, which the unknown method's message lists. An offset given while the times carry their own
// is refused as a second clock. A missing temperature is named by its step, counted from 1,
// together with that step's time.
INSTANTIATE_TEST_SUITE_P(
    Table, PetRefusal,
    ::testing::Values(
        SpoiltPet{{"Sound"}, [](PetInputs&) {}, ""},
        SpoiltPet{{"PolesAndTheDateLine"},
                  [](PetInputs& in) {
                    in.request.latitude = -90;
                    in.request.longitude = 180;
                  },
                  ""},
        SpoiltPet{{"UnknownMethod"},
                  [](PetInputs& in) { in.request.method = "pan"; },
                  "unknown evaporation method \"pan\": oudin"},
        SpoiltPet{{"NoLatitude"},
                  [](PetInputs& in) { in.request.latitude.reset(); },
                  "the potential evaporation needs the latitude of the "
                  "catchment (degrees north, -90 to 90)"},
        SpoiltPet{{"LatitudeBeyondThePole"},
                  [](PetInputs& in) { in.request.latitude = 90.5; },
                  "the latitude must be degrees north, -90 to 90, not 90.5"},
        SpoiltPet{{"LatitudeNaN"},
                  [](PetInputs& in) { in.request.latitude = nan; },
                  "the latitude must be degrees north, -90 to 90, not nan"},
        SpoiltPet{{"NoLongitude"},
                  [](PetInputs& in) { in.request.longitude.reset(); },
                  "the potential evaporation needs the longitude of the "
                  "catchment (degrees east, -180 to 180)"},
        SpoiltPet{{"LongitudeBeyondTheDateLine"},
                  [](PetInputs& in) { in.request.longitude = -180.25; },
                  "the longitude must be degrees east, -180 to 180, not "
                  "-180.25"},
        SpoiltPet{{"UnreadableOffset"},
                  [](PetInputs& in) { in.request.utcOffset = "+1"; },
                  "the offset from UTC \"+1\" is none such as +01:00, "
                  "+0530, -05 or Z"},
        SpoiltPet{{"Undated"},
                  [](PetInputs& in) { in.forcing.start.reset(); },
                  "the potential evaporation follows the sun through the "
                  "day and the year: the steps need times (a dated "
                  "forcing, or a start time for data.txt)"},
        SpoiltPet{{"EvaporationGiven"},
                  [](PetInputs& in) { in.forcing.E0 = {0, 0, 0}; },
                  "the forcing has an evaporation E of its own: the "
                  "potential evaporation is computed only for forcing "
                  "without one (leave one of them out)"},
        SpoiltPet{{"TimesWithoutOffset"},
                  [](PetInputs& in) { in.startAt("2021-06-21T10:00"); },
                  "the forcing's times carry no offset from UTC: the "
                  "potential evaporation needs their clock's offset (e.g. "
                  "+01:00, or Z for UTC) to put the sun's noon on them"},
        SpoiltPet{{"SecondClock"},
                  [](PetInputs& in) { in.request.utcOffset = "+01:00"; },
                  "the forcing's times carry their own offset from UTC; "
                  "another one given for them would be a second clock: "
                  "leave it out"},
        SpoiltPet{{"NoTemperature"},
                  [](PetInputs& in) { in.forcing.T.clear(); },
                  "the potential evaporation needs the air temperature T "
                  "of every step; the forcing has no T"},
        SpoiltPet{{"MissingTemperature"},
                  [](PetInputs& in) { in.forcing.T[1] = nan; },
                  "the potential evaporation needs the air temperature T "
                  "of every step; step 2 (2021-06-21T11:00) has none"}),
    CaseName());

struct ClockCase : NamedCase {
  const char* start;      // the first step's time as written
  const char* utcOffset;  // given for times without one
  std::vector<ClockHour> hours;
};

class HourOnTheClock : public ::testing::TestWithParam<ClockCase> {};

// Each step is the hour that starts at its time, the sun taken at its
// middle on the clock the times are written on.
TEST_P(HourOnTheClock, IsTheMiddleOfTheHourFromItsTime) {
  // Each case is a run of steps at 22.5 degrees at one site in the southern hemisphere; its
  // expected values come from the same radiation and temperature formulas.
  const ClockCase& c = GetParam();
  const Site site{-33.9, 151.2};
  const std::vector<double> T(c.hours.size(), 22.5);
  const std::vector<double> evaporation = potentialEvaporation(
      T, readWrittenTime(c.start), {"oudin", site.latitude, site.longitude,
                                    c.utcOffset});
  ASSERT_EQ(evaporation.size(), c.hours.size());
  for (std::size_t k = 0; k < c.hours.size(); ++k) {
    // Each ClockHour gives the day of the year, the clock hour at the middle of the step, and the
    // offset in hours.
    const double expected = temperatureEvaporation(
        extraterrestrialRadiation(site, c.hours[k]), 22.5);
    EXPECT_EQ(evaporation[k], expected) << k;
  }
}

// At 12:00Z on day 172 the middle is 12.5. The step at 23:00+01:00 on day 365 is followed by day 1
// at 0.5, and a leap year's last day is 366. The offset -05 is used only for times written without
// one.
INSTANTIATE_TEST_SUITE_P(
    Clocks, HourOnTheClock,
    ::testing::Values(
        ClockCase{{"Utc"}, "2021-06-21T12:00Z", "", {{172, 12.5, 0}}},
        ClockCase{{"ItsOwnOffset"},
                  "2021-01-05T08:00+10:00",
                  "",
                  {{5, 8.5, 10}, {5, 9.5, 10}}},
        ClockCase{{"GivenOffset"},
                  "2021-01-05T08:00",
                  "-05",
                  {{5, 8.5, -5}, {5, 9.5, -5}}},
        ClockCase{{"AcrossTheYear"},
                  "2021-12-31T23:00+01:00",
                  "",
                  {{365, 23.5, 1}, {1, 0.5, 1}}},
        ClockCase{{"LastDayOfALeapYear"},
                  "2024-12-31T22:00Z",
                  "",
                  {{366, 22.5, 0}, {366, 23.5, 0}}},
        // Half-hour zones: the middle of 23:30-00:30 is midnight.
        ClockCase{{"MiddleAtMidnight"},
                  "2021-06-21T23:30+05:30",
                  "",
                  {{173, 0, 5.5}}}),
    CaseName());

}  // namespace
}  // namespace fit
}  // namespace tamru
