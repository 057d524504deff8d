#pragma once
// Helpers shared by the lanes' unit tests: table cases and a double's bits.

#include <limits>

#include "lanes/library_power.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace lane_test {

using case_table::CaseName;
using case_table::NamedCase;
using library_power::bitsOf;
using library_power::fromBits;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace lane_test
}  // namespace tamru
