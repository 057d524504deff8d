/*
 * Tests the warning given when a unit hydrograph's ordinates do not conserve the volume of surface
 * runoff over a catchment's area. Each named case gives the exact warning it expects, led by the
 * file name, or null for none.
 */
#include "core/scores/unit_hydrograph_volume.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

struct VolumeCase : NamedCase {
  Catchment catchment;
  const char* warning;  // null: none
};

// Ten mm over 36 km² is 360000 m³, which ordinates summing to 100 m³/s deliver in 3600 s. Sums of
// 104 and 96 pass and 105.5 warns, with its ratio of 1.055 shown as 1.05.
class UnitHydrographVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(UnitHydrographVolume, WarnsBeyondTheTolerance) {
  const std::optional<std::string> warning =
      unitHydrographVolumeWarning(GetParam().catchment, "c.txt");
  if (GetParam().warning) {
    ASSERT_TRUE(warning);
    EXPECT_EQ(*warning, GetParam().warning);
  } else {
    // The streamed message is only built when the check fails, that is when a warning exists, so
    // the optional is never read while empty.
    EXPECT_FALSE(warning) << *warning;
  }
}

// 36 km² take ordinates adding up to 100 (m³/s per 10 mm) to conserve the
// volume of their surface runoff.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitHydrographVolume,
    ::testing::Values(
        VolumeCase{{"Conserving"}, {36, {0, 60, 30, 10}}, nullptr},
        VolumeCase{{"JustWithinAbove"}, {36, {0, 60, 30, 14}}, nullptr},
        VolumeCase{{"JustWithinBelow"}, {36, {96}}, nullptr},
        VolumeCase{{"JustBeyondAbove"},
                   {36, {105.5}},
                   "c.txt: the unit hydrograph carries 1.05 times the volume "
                   "of the surface runoff: its ordinates (m³/s per 10 mm) add "
                   "up to 105.5 where 100 would conserve it over 36 km²"},
        VolumeCase{{"TenTimesTooSmall"},
                   {36, {0, 6, 3, 1}},
                   "c.txt: the unit hydrograph carries 0.1 times the volume "
                   "of the surface runoff: its ordinates (m³/s per 10 mm) add "
                   "up to 10 where 100 would conserve it over 36 km²"},
        VolumeCase{{"NothingReachesTheOutlet"},
                   {36, {0, 0}},
                   "c.txt: the unit hydrograph carries 0 times the volume of "
                   "the surface runoff: its ordinates (m³/s per 10 mm) add up "
                   "to 0 where 100 would conserve it over 36 km²"},
        VolumeCase{{"BuiltIn"},
                   builtInCatchment(),
                   "c.txt: the unit hydrograph carries 5.22 times the volume "
                   "of the surface runoff: its ordinates (m³/s per 10 mm) add "
                   "up to 746.2 where 142.972 would conserve it over 51.47 "
                   "km²"}),
    CaseName());

}  // namespace
}  // namespace fit
}  // namespace tamru
