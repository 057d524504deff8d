/*
 * Checks parametersAtBounds, which lists the searched parameters whose values lie within a margin
 * of one of their bounds, or beyond it. The margin is one hundredth of the range's width, 1 for
 * [0, 100]. Each entry gives the parameter's index, its name, its value, the side and that side's
 * bound, in the order of the parameter file; a parameter fixed at a single value is never listed.
 */
#include "core/jobs/parameters_at_bounds.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

using case_table::CaseName;
using case_table::NamedCase;

// Every parameter searched over [0, 100] (a margin of exactly 1) in the
// middle at 50, but parameter 2; parameter 0 fixed at its one value.
struct BoundCase : NamedCase {
  Range range;  // of parameter 2
  double value;
  std::vector<BoundSide> expected;  // for parameter 2: none or one side
};

class AtBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(AtBounds, AreListedWithTheirSide) {
  const BoundCase& c = GetParam();
  Bounds bounds;
  // Every range is [0, 100] unless set otherwise below.
  bounds.fill({0, 100});
  // Parameter 0 is fixed and its value 7 sits on both bounds, yet it must not be listed.
  bounds[0] = {7, 7};
  bounds[2] = c.range;
  Parameters parameters;
  parameters.fill(50);
  parameters[0] = 7;
  parameters[2] = c.value;
  const std::vector<ParameterAtBound> list =
      parametersAtBounds(bounds, parameters);
  ASSERT_EQ(list.size(), c.expected.size());
  // The Middle and inside cases expect an empty list, and then there is no entry to check.
  if (list.empty()) return;
  EXPECT_EQ(list[0].index, 2u);
  EXPECT_STREQ(list[0].name, "upperTensionCapacity");
  EXPECT_EQ(list[0].value, c.value);
  EXPECT_EQ(list[0].side, c.expected[0]);
  // The reported bound is the bound of the side that was found.
  EXPECT_EQ(list[0].bound,
            c.expected[0] == BoundSide::lower ? c.range.lower : c.range.upper);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, AtBounds,
    ::testing::Values(
        BoundCase{{"Middle"},             {0, 100}, 50,    {}},
        BoundCase{{"AtTheLowerBound"},    {0, 100}, 0,     {BoundSide::lower}},
        BoundCase{{"OnePercentAbove"},    {0, 100}, 1,     {BoundSide::lower}},
        BoundCase{{"JustBeyondTheMargin"},{0, 100}, 1.125, {}},
        BoundCase{{"AtTheUpperBound"},    {0, 100}, 100,   {BoundSide::upper}},
        BoundCase{{"OnePercentBelow"},    {0, 100}, 99,    {BoundSide::upper}},
        BoundCase{{"BelowTheRange"},      {0, 100}, -3,    {BoundSide::lower}},
        BoundCase{{"AboveTheRange"},      {0, 100}, 120,   {BoundSide::upper}},
        // The margin is a share of this range's width: 0.0008 here.
        BoundCase{{"NarrowRangeNearUpper"}, {0.9, 0.98}, 0.9795, {BoundSide::upper}},
        BoundCase{{"NarrowRangeInside"},    {0.9, 0.98}, 0.979,  {}}),
    CaseName());
// clang-format on

TEST(AtBounds, InTheOrderOfTheParameterFile) {
  Bounds bounds;
  bounds.fill({0, 1});
  Parameters parameters;
  parameters.fill(0.5);
  // Set out of order, yet the list comes in index order: 3 before 9.
  parameters[9] = 1;
  parameters[3] = 0;
  const std::vector<ParameterAtBound> list =
      parametersAtBounds(bounds, parameters);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].index, 3u);
  EXPECT_EQ(list[1].index, 9u);
  EXPECT_STREQ(describe(list[0].side), "lower");
  EXPECT_STREQ(describe(list[1].side), "upper");
}

}  // namespace
}  // namespace fit
}  // namespace tamru
