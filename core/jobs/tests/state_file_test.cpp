#include "core/jobs/state_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "tests/support/case_table.h"
#include "tests/support/temporary_folder.h"

namespace tamru {
namespace fit {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// NaN as arithmetic makes it (the processor's own sign and payload), and
// with the other sign.
double madeNaN() {
  volatile double zero = 0;
  return zero / zero;
}
double flipped(double value) { return -value; }

std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

SavedState sampleState() {
  SavedState state;
  CarriedState& c = state.carried;
  c.upperTension = 11.25;
  c.lowerTension = -0.0;
  c.deepTension = inf;
  c.tensionWater = std::numeric_limits<double>::quiet_NaN();
  c.freeWater = 0.1;
  c.lowerEvaporation = -inf;
  c.deepEvaporation = std::numeric_limits<double>::denorm_min();
  c.interflow = std::numeric_limits<double>::max();
  c.groundwaterFlow = 0;
  c.started = true;
  c.surfaceResponse = {0, 3.5, 1e-07};
  state.steps = 17520;
  state.continuesAt = WrittenTime{*parseTime("2023-01-01T00:00")};
  state.parametersFingerprint = "fnv1a64:00000000000000ab";
  state.catchmentFingerprint = "fnv1a64:00000000000000cd";
  return state;
}

const char* const sampleText =
    "tamru-state 1\n"
    "steps 17520\n"
    "continues_at 2023-01-01T00:00\n"
    "parameters fnv1a64:00000000000000ab\n"
    "catchment fnv1a64:00000000000000cd\n"
    "upper_tension_water 11.25\n"
    "lower_tension_water -0\n"
    "deep_tension_water inf\n"
    "tension_water nan\n"
    "free_water 0.1\n"
    "lower_evaporation -inf\n"
    "deep_evaporation 5e-324\n"
    "interflow 1.7976931348623157e+308\n"
    "groundwater_flow 0\n"
    "surface_response 0 3.5 1e-07\n"
    "end\n";

TEST(StateFile, IsWrittenANamedValueALine) {
  EXPECT_EQ(stateText(sampleState()), sampleText);
}

// A run with snow adds its pack's two lines after the others.
TEST(StateFile, WritesThePackAfterTheOtherValues) {
  SavedState state = sampleState();
  state.carried.snowpack = true;
  state.carried.snowSolid = 20.56;
  state.carried.snowLiquid = 0;
  std::string expected = sampleText;
  expected.replace(expected.find("end\n"), 4,
                   "snowpack_solid_water 20.56\n"
                   "snowpack_liquid_water 0\n"
                   "end\n");
  EXPECT_EQ(stateText(state), expected);
}

void expectSameState(const SavedState& actual, const SavedState& expected) {
  const CarriedState& a = actual.carried;
  const CarriedState& e = expected.carried;
  const double CarriedState::*const values[] = {
      &CarriedState::upperTension,     &CarriedState::lowerTension,
      &CarriedState::deepTension,      &CarriedState::tensionWater,
      &CarriedState::freeWater,        &CarriedState::lowerEvaporation,
      &CarriedState::deepEvaporation,  &CarriedState::interflow,
      &CarriedState::groundwaterFlow,  &CarriedState::snowSolid,
      &CarriedState::snowLiquid};
  for (const auto value : values) {
    EXPECT_EQ(bitsOf(a.*value), bitsOf(e.*value)) << a.*value;
  }
  ASSERT_EQ(a.surfaceResponse.size(), e.surfaceResponse.size());
  for (std::size_t j = 0; j < a.surfaceResponse.size(); ++j) {
    EXPECT_EQ(bitsOf(a.surfaceResponse[j]), bitsOf(e.surfaceResponse[j]))
        << "lag " << j;
  }
  EXPECT_EQ(a.started, e.started);
  EXPECT_EQ(a.snowpack, e.snowpack);
  EXPECT_EQ(actual.steps, expected.steps);
  EXPECT_EQ(actual.continuesAt.has_value(), expected.continuesAt.has_value());
  if (actual.continuesAt && expected.continuesAt) {
    EXPECT_EQ(actual.continuesAt->time, expected.continuesAt->time);
    EXPECT_EQ(actual.continuesAt->zoning, expected.continuesAt->zoning);
    EXPECT_EQ(actual.continuesAt->offset, expected.continuesAt->offset);
  }
  EXPECT_EQ(actual.parametersFingerprint, expected.parametersFingerprint);
  EXPECT_EQ(actual.catchmentFingerprint, expected.catchmentFingerprint);
}

struct RoundTripCase : case_table::NamedCase {
  void (*change)(SavedState&);
};

class StateRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Every value reads back to the bits written: NaN of either sign, -0, the
// infinities, the smallest and largest doubles, every time zoning.
TEST_P(StateRoundTrip, GivesBackEveryBit) {
  SavedState state = sampleState();
  GetParam().change(state);
  const std::string text = stateText(state);
  const SavedState read = parseState(text, "state.txt");
  expectSameState(read, state);
  EXPECT_EQ(stateText(read), text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StateRoundTrip,
    ::testing::Values(
        RoundTripCase{"Sample", [](SavedState&) {}},
        RoundTripCase{"MadeNaN",
                      [](SavedState& s) {
                        s.carried.freeWater = madeNaN();
                        s.carried.surfaceResponse[1] = madeNaN();
                      }},
        RoundTripCase{"NaNOfTheOtherSign",
                      [](SavedState& s) {
                        s.carried.freeWater = flipped(madeNaN());
                        s.carried.interflow = flipped(madeNaN());
                      }},
        RoundTripCase{"NegativeZeroAndInfinities",
                      [](SavedState& s) {
                        s.carried.upperTension = -0.0;
                        s.carried.groundwaterFlow = -inf;
                        s.carried.surfaceResponse = {inf, -0.0, -inf};
                      }},
        RoundTripCase{"Extremes",
                      [](SavedState& s) {
                        s.carried.freeWater =
                            -std::numeric_limits<double>::denorm_min();
                        s.carried.tensionWater =
                            std::numeric_limits<double>::min();
                        s.carried.lowerEvaporation =
                            -std::numeric_limits<double>::max();
                        s.carried.deepEvaporation = 1.0 / 3;
                      }},
        RoundTripCase{"Undated",
                      [](SavedState& s) { s.continuesAt.reset(); }},
        RoundTripCase{"InUtc",
                      [](SavedState& s) {
                        s.continuesAt = readWrittenTime("2023-01-01T00:00Z");
                      }},
        RoundTripCase{"WithAnOffset",
                      [](SavedState& s) {
                        s.continuesAt =
                            readWrittenTime("2023-01-01T01:30+05:30");
                      }},
        RoundTripCase{"NoStepYet",
                      [](SavedState& s) {
                        s.steps = 0;
                        s.carried.started = false;
                      }},
        RoundTripCase{"MostSteps",
                      [](SavedState& s) {
                        s.steps = std::numeric_limits<std::uint64_t>::max();
                      }},
        RoundTripCase{"APack",
                      [](SavedState& s) {
                        s.carried.snowpack = true;
                        s.carried.snowSolid = 1.0 / 3;
                        s.carried.snowLiquid = -0.0;
                      }},
        RoundTripCase{"APackOfNaNAndInfinity",
                      [](SavedState& s) {
                        s.carried.snowpack = true;
                        s.carried.snowSolid = flipped(madeNaN());
                        s.carried.snowLiquid = inf;
                      }},
        RoundTripCase{"OneLag",
                      [](SavedState& s) {
                        s.carried.surfaceResponse = {2.5};
                      }}),
    case_table::CaseName());

// Text as people may keep it: other line ends, comments, blank lines, a
// byte-order mark, the values in another order, a plus sign.
struct ReadableCase : case_table::NamedCase {
  std::string (*change)(std::string);
};

std::string replaced(std::string text, const std::string& from,
                     const std::string& to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class StateFileAlsoReads : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(StateFileAlsoReads, TheSameState) {
  const std::string text = GetParam().change(sampleText);
  ASSERT_NE(text, sampleText);
  expectSameState(parseState(text, "state.txt"), sampleState());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StateFileAlsoReads,
    ::testing::Values(
        ReadableCase{"CarriageReturns",
                     [](std::string t) {
                       std::string crlf;
                       for (const char c : t) {
                         crlf += c == '\n' ? std::string("\r\n")
                                           : std::string(1, c);
                       }
                       return crlf;
                     }},
        ReadableCase{"CommentsAndBlankLines",
                     [](std::string t) {
                       return "# saved at the end of 2022\n\n" +
                              replaced(t, "free_water 0.1\n",
                                       "free_water 0.1   # mm\n\n");
                     }},
        ReadableCase{"ByteOrderMark",
                     [](std::string t) { return "\xEF\xBB\xBF" + t; }},
        ReadableCase{"NoLastLineBreak",
                     [](std::string t) { return t.substr(0, t.size() - 1); }},
        ReadableCase{"AnotherOrder",
                     [](std::string t) {
                       return replaced(replaced(t, "steps 17520\n", ""),
                                       "groundwater_flow 0\n",
                                       "groundwater_flow 0\nsteps 17520\n");
                     }},
        ReadableCase{"APlusSign",
                     [](std::string t) {
                       return replaced(t, "free_water 0.1", "free_water +0.1");
                     }}),
    case_table::CaseName());

struct RefusalCase : case_table::NamedCase {
  std::string (*spoil)(std::string);
  const char* message;
};

class StateFileRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StateFileRefusals, NameFileLineAndProblem) {
  try {
    parseState(GetParam().spoil(sampleText), "state.txt");
    ADD_FAILURE() << "read";
  } catch (const StateFileError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StateFileRefusals,
    ::testing::Values(
        RefusalCase{"Empty", [](std::string) { return std::string(); },
                    "state.txt: empty, not a saved state"},
        RefusalCase{"OnlyComments",
                    [](std::string) { return std::string("# none\n\n"); },
                    "state.txt: empty, not a saved state"},
        RefusalCase{"AnotherFile",
                    [](std::string) { return std::string("1008\n0 0 0\n"); },
                    "state.txt: line 1: not a saved state: the first line "
                    "must be \"tamru-state 1\""},
        RefusalCase{"NoVersion",
                    [](std::string t) {
                      return replaced(t, "tamru-state 1", "tamru-state");
                    },
                    "state.txt: line 1: not a saved state: the first line "
                    "must be \"tamru-state 1\""},
        RefusalCase{"UnknownVersion",
                    [](std::string t) {
                      return replaced(t, "tamru-state 1", "tamru-state 2");
                    },
                    "state.txt: line 1: version 2 of the state format is "
                    "unknown: this program reads version 1"},
        RefusalCase{"CutShort",
                    [](std::string t) { return replaced(t, "end\n", ""); },
                    "state.txt: cut short: the last line must be \"end\""},
        RefusalCase{"OnlyTheFirstLine",
                    [](std::string) { return std::string("tamru-state 1\n"); },
                    "state.txt: cut short: the last line must be \"end\""},
        RefusalCase{"MoreAfterTheEnd",
                    [](std::string t) { return t + "free_water 2\n"; },
                    "state.txt: line 16: \"end\" is not the last line: more "
                    "follows it"},
        RefusalCase{"TwoEnds", [](std::string t) { return t + "end\n"; },
                    "state.txt: line 16: \"end\" is not the last line: more "
                    "follows it"},
        RefusalCase{"AValueMissing",
                    [](std::string t) {
                      return replaced(t, "free_water 0.1\n", "");
                    },
                    "state.txt: free_water is missing"},
        RefusalCase{"HalfAPack",
                    [](std::string t) {
                      return replaced(t, "end\n",
                                      "snowpack_solid_water 12\nend\n");
                    },
                    "state.txt: snowpack_liquid_water is missing: a state "
                    "with a snowpack gives each of its values"},
        RefusalCase{"APackValueTwice",
                    [](std::string t) {
                      return replaced(t, "end\n",
                                      "snowpack_liquid_water 0\n"
                                      "snowpack_solid_water 12\n"
                                      "snowpack_liquid_water 0\nend\n");
                    },
                    "state.txt: line 18: snowpack_liquid_water is given "
                    "twice"},
        RefusalCase{"TheTimeMissing",
                    [](std::string t) {
                      return replaced(t, "continues_at 2023-01-01T00:00\n",
                                      "");
                    },
                    "state.txt: continues_at is missing"},
        RefusalCase{"AValueOfNoState",
                    [](std::string t) {
                      return replaced(t, "end\n", "snow_pack 12\nend\n");
                    },
                    "state.txt: line 16: \"snow_pack\" is not a value of a "
                    "saved state"},
        RefusalCase{"AValueTwice",
                    [](std::string t) {
                      return replaced(t, "end\n", "free_water 0.1\nend\n");
                    },
                    "state.txt: line 16: free_water is given twice"},
        RefusalCase{"TwoNumbersForOne",
                    [](std::string t) {
                      return replaced(t, "free_water 0.1", "free_water 0.1 2");
                    },
                    "state.txt: line 10: free_water needs one number"},
        RefusalCase{"NoNumber",
                    [](std::string t) {
                      return replaced(t, "free_water 0.1", "free_water");
                    },
                    "state.txt: line 10: free_water needs one number"},
        RefusalCase{"NoLag",
                    [](std::string t) {
                      return replaced(t, "surface_response 0 3.5 1e-07",
                                      "surface_response");
                    },
                    "state.txt: line 15: surface_response needs a number for "
                    "each lag"},
        RefusalCase{"ADecimalComma",
                    [](std::string t) {
                      return replaced(t, "3.5", "3,5");
                    },
                    "state.txt: line 15: \"3,5\" is not a number"},
        RefusalCase{"BeyondTheDoubles",
                    [](std::string t) {
                      return replaced(t, "11.25", "1e999");
                    },
                    "state.txt: line 6: \"1e999\" is not a number"},
        RefusalCase{"NegativeSteps",
                    [](std::string t) {
                      return replaced(t, "steps 17520", "steps -1");
                    },
                    "state.txt: line 2: steps must be a whole number, 0 or "
                    "more, not \"-1\""},
        RefusalCase{"StepsBeyondTheCount",
                    [](std::string t) {
                      return replaced(t, "steps 17520",
                                      "steps 18446744073709551616");
                    },
                    "state.txt: line 2: steps must be a whole number, 0 or "
                    "more, not \"18446744073709551616\""},
        RefusalCase{"ADateAlone",
                    [](std::string t) {
                      return replaced(t, "2023-01-01T00:00", "2023-01-01");
                    },
                    "state.txt: line 3: continues_at must be a time such as "
                    "2024-01-01T00:00, or none, not \"2023-01-01\""},
        RefusalCase{"ATimeWithABlank",
                    [](std::string t) {
                      return replaced(t, "2023-01-01T00:00",
                                      "2023-01-01 00:00");
                    },
                    "state.txt: line 3: continues_at needs one value"},
        RefusalCase{"TwoFingerprints",
                    [](std::string t) {
                      return replaced(t, "fnv1a64:00000000000000ab",
                                      "fnv1a64:00000000000000ab x");
                    },
                    "state.txt: line 4: parameters needs one value"}),
    case_table::CaseName());

// A file cut anywhere, as a full disk or a copy broken off leaves it, is
// never taken for a state: only the last line break may go.
TEST(StateFile, CutAnywhereIsRefused) {
  const std::string text = sampleText;
  for (std::size_t size = 0; size + 1 < text.size(); ++size) {
    EXPECT_THROW(parseState(text.substr(0, size), "state.txt"), StateFileError)
        << size << " bytes";
  }
}

TEST(StateFile, IsReadFromItsPath) {
  test_support::TemporaryFolder folder;
  const std::string path = (folder.path() / "state.txt").string();
  EXPECT_THROW(readStateFile(path), StateFileError);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(sampleText, file);
  std::fclose(file);
  expectSameState(readStateFile(path), sampleState());
}

}  // namespace
}  // namespace fit
}  // namespace tamru
