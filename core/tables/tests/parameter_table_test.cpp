#include "core/tables/parameter_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "tests/support/case_table.h"

namespace tamru {
namespace fit {
namespace {

TEST(ParameterTable, NamesAreUniqueAndFoundByIndex) {
  std::set<std::string> names;
  for (std::size_t k = 0; k < tableParameterCount; ++k) {
    const ParameterRow& row = parameterTable()[k];
    EXPECT_TRUE(names.insert(row.fileName).second) << row.fileName;
    EXPECT_EQ(parameterIndex(row.fileName), k);
  }
  EXPECT_EQ(parameterIndex("upperTension"), std::nullopt);
}

TEST(ParameterTable, DefaultBoundsLieInTheirDomains) {
  for (const ParameterRow& row : parameterTable()) {
    EXPECT_TRUE(row.domain.contains(row.defaultBounds.lower)) << row.fileName;
    EXPECT_TRUE(row.domain.contains(row.defaultBounds.upper)) << row.fileName;
    EXPECT_LE(row.defaultBounds.lower, row.defaultBounds.upper);
  }
}

struct DomainCase : case_table::NamedCase {
  Domain domain;
  double value;
  bool inside;
  const char* text;
};

class Domains : public ::testing::TestWithParam<DomainCase> {};

TEST_P(Domains, HoldTheirEndsAsTheySay) {
  EXPECT_EQ(GetParam().domain.contains(GetParam().value), GetParam().inside);
  EXPECT_EQ(GetParam().domain.text(), GetParam().text);
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, Domains,
    ::testing::Values(
        DomainCase{{"ClosedLowerEnd"}, {0, 1, true, false}, 0, true, "[0, 1)"},
        DomainCase{{"OpenUpperEnd"}, {0, 1, true, false}, 1, false, "[0, 1)"},
        DomainCase{{"OpenLowerEnd"}, {0, inf, false, false}, 0, false,
                   "(0, inf)"},
        DomainCase{{"SmallestAboveZero"}, {0, inf, false, false}, 5e-324,
                   true, "(0, inf)"},
        DomainCase{{"NaNIsOutside"}, {0, 1, true, true}, std::nan(""), false,
                   "[0, 1]"},
        DomainCase{{"ClosedUpperEnd"}, {0, 1, true, true}, 1, true, "[0, 1]"}),
    case_table::CaseName());

}  // namespace
}  // namespace fit
}  // namespace tamru
