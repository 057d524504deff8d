#include "core/tables/likelihoods.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace tamru {
namespace fit {
namespace {

// The error parameters share the bounds file and the draws' columns with
// the model's: no name may be taken twice.
TEST(LikelihoodTable, ErrorParameterNamesAreTheirOwnAndTheirBoundsInDomain) {
  std::set<std::string> names;
  for (const ParameterRow& row : parameterTable()) names.insert(row.fileName);
  for (const ErrorParameterRow& row : errorParameterTable()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_EQ(errorParameterNamed(row.name), row.parameter);
    EXPECT_EQ(&errorParameterRow(row.parameter), &row);
    EXPECT_LT(row.defaultBounds.lower, row.defaultBounds.upper);
    EXPECT_TRUE(row.domain.contains(row.defaultBounds.lower));
    EXPECT_TRUE(row.domain.contains(row.defaultBounds.upper));
  }
  EXPECT_FALSE(errorParameterNamed("upperTensionCapacity").has_value());
}

TEST(LikelihoodTable, KeysReadBackAndOthersAreRefusedWithTheChoices) {
  for (const LikelihoodRow& row : likelihoodTable()) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(likelihoodNamed(row.key), row.likelihood);
    EXPECT_EQ(&likelihoodRow(row.likelihood), &row);
    EXPECT_FALSE(row.errors.empty());
  }
  EXPECT_EQ(likelihoodNamed("heteroscedastic-ar1"),
            Likelihood::heteroscedasticAr1);
  try {
    likelihoodNamed("laplace");
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()),
              "unknown likelihood \"laplace\": gaussian, heteroscedastic or "
              "heteroscedastic_ar1");
  }
}

}  // namespace
}  // namespace fit
}  // namespace tamru
