/*
 * Checks Fingerprint, a 64-bit FNV-1a hash written as fnv1a64: and its hex digits, the form the
 * state file's lines carry. Known values of the hash are checked first. Then the fingerprints of a
 * forcing record, of a catchment and of bounds each have to change when any value, the series a
 * value lies in, or the number of steps changes.
 */
#include "core/jobs/fingerprint.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamru {
namespace fit {
namespace {

TEST(Fingerprint, IsSixtyFourBitFnv1a) {
  Fingerprint empty;
  // No bytes added leaves the FNV-1a 64-bit offset basis, written in hex.
  EXPECT_EQ(empty.text(), "fnv1a64:cbf29ce484222325");
  Fingerprint a;
  a.add("a", 1);
  EXPECT_EQ(a.value(), 0xaf63dc4c8601ec8cu);
  Fingerprint foobar;
  foobar.add("foobar", 6);
  EXPECT_EQ(foobar.value(), 0x85944171f73967e8u);
}

// Every change the fingerprint must tell: a value scaled, a value moved to
// another series, a step more.
TEST(Fingerprint, OfTheForcingTellsEveryChange) {
  // The tripled observations change the values; the three-step series add a step that repeats the
  // last values.
  std::vector<double> P{1, 0}, E0{0, 0}, observed{2, 3}, tripled{6, 9};
  std::vector<double> P3{1, 0, 0}, E03{0, 0, 0}, observed3{2, 3, 3};
  const auto of = [](const std::vector<double>& p, const std::vector<double>& e,
                     const std::vector<double>& o) {
    return forcingFingerprint({p.data(), e.data(), o.data(), p.size()}).value();
  };
  const std::uint64_t original = of(P, E0, observed);
  EXPECT_EQ(of(P, E0, observed), original);
  EXPECT_NE(of(P, E0, tripled), original);
  // Swapping P and E0 keeps the numbers but moves them to other series, and that must still change
  // the fingerprint.
  EXPECT_NE(of(E0, P, observed), original);
  EXPECT_NE(of(P3, E03, observed3), original);
}

TEST(Fingerprint, OfTheCatchmentAndBoundsTellsAChange) {
  Catchment other = builtInCatchment();
  other.area *= 2;
  EXPECT_NE(catchmentFingerprint(other).value(),
            catchmentFingerprint(builtInCatchment()).value());
  Bounds bounds = defaultBounds();
  bounds[3].upper = 151;
  EXPECT_NE(boundsFingerprint(bounds).value(),
            boundsFingerprint(defaultBounds()).value());
}

}  // namespace
}  // namespace fit
}  // namespace tamru
