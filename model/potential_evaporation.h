#pragma once
// Hourly potential evaporation from air temperature and the sun's
// radiation at the top of the atmosphere, for forcing that has a
// temperature but no measured evaporation. docs/evaporation.md gives every
// equation, its source and the order in which it is evaluated.

namespace tamru {

// Where the evaporation is computed, in degrees: latitude north of the
// equator positive (-90 to 90), longitude east of Greenwich positive.
struct Site {
  double latitude = 0;
  double longitude = 0;
};

// An hour as a clock shows it: the day of the year of its middle (1 on
// 1 January, 366 on 31 December of a leap year), the time of its middle on
// that day in hours (0 to 24, e.g. 12.5 for the hour from 12:00), and how
// far the clock is ahead of UTC, in hours (1 for +01:00).
struct ClockHour {
  int dayOfYear = 1;
  double middle = 0.5;
  double utcOffsetHours = 0;
};

// The extraterrestrial radiation received in the hour, MJ m-2 (0 when the
// sun stays below the horizon, as in a polar night).
double extraterrestrialRadiation(const Site& site, const ClockHour& hour);

// The potential evaporation of an hour, mm, from its extraterrestrial
// radiation (MJ m-2) and its air temperature T (°C): 0 where T + 5 is not
// above 0; a NaN temperature gives NaN.
double temperatureEvaporation(double radiation, double T);

}  // namespace tamru
