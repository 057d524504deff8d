#pragma once

namespace tamru {

// Base 1 − W / tensionCapacity of the powers over the tension-water capacity
// curve. Full layers can sum one unit in the last place above the capacity
// (the two sums add the layers in different orders); the whole curve is then
// exceeded, so a negative base counts as 0 instead of giving a NaN power.
// A NaN base stays NaN.
inline double tensionCurveBase(double tensionWater, double tensionCapacity) {
  const double base = 1 - tensionWater / tensionCapacity;
  return base < 0 ? 0.0 : base;
}

}  // namespace tamru
