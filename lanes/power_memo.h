#pragma once
// The powers the lanes of a block ask for at one place of a step, each lane
// remembering its last arguments and result there.
//
// Powers are most of the cost of a step, and many steps repeat the previous
// step's arguments bit for bit: at night, without rain or evaporation, the
// tension water does not change, nor do the bases of the curve powers. The
// same bits in give the same bits out, so the remembered result is exactly
// the one a fresh std::pow would return. The arguments are compared as bits,
// not as values: 0 and -0 are told apart (their powers can differ), and a
// NaN matches only the very same bits, whose power is the same NaN. The
// memo starts from a NaN base, exponent +0 and their power 1 (pow(x, ±0)
// is 1 for every x, a NaN too), so it holds a true power from the start
// and needs no test for NaN. When no lane needs a new power, none is
// computed.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "lanes/lane_values.h"
#include "lanes/library_power.h"

namespace tamru {

template <std::size_t N>
struct PowerMemo {
  PowerMemo() {
    for (std::size_t k = 0; k < N; ++k) {
      base[k] = std::numeric_limits<double>::quiet_NaN();
      exponent[k] = 0;
      result[k] = 1;
    }
  }
  LaneValues<N> base;
  LaneValues<N> exponent;
  LaneValues<N> result;
};

// power[k] = std::pow(base[k], exponent[k]) for each lane k < count whose
// asks[k] is set, computed only where the arguments differ from the lane's
// last ones in memo; the other lanes' power is meaningless afterwards.
template <std::size_t N, std::size_t A = N>
TAMRU_LANE_LOOP void rememberedPowers(PowerMemo<N>& memo,
                                      const std::array<std::int64_t, N>& asks,
                                      const LaneValues<N>& base,
                                      const LaneValues<N>& exponent,
                                      LaneValues<N>& power, std::size_t count) {
  using library_power::bitsOf;
  std::array<std::int64_t, N> fresh;
  std::int64_t anyFresh = 0;
  for (std::size_t k = 0; k < A; ++k) {
    const bool repeats = (bitsOf(base[k]) == bitsOf(memo.base[k])) &
                         (bitsOf(exponent[k]) == bitsOf(memo.exponent[k]));
    fresh[k] = asks[k] & !repeats & (k < count);
    anyFresh |= fresh[k];
    power[k] = memo.result[k];
  }
  if (!anyFresh) return;

  LaneValues<N> computed;
  std::array<std::int64_t, N> covered{};
  if (lanePowersOn) {
    lanePowers<A>(&base[0], &exponent[0], &computed[0], covered.data());
  }
  std::int64_t anyUncovered = 0;
  for (std::size_t k = 0; k < A; ++k) anyUncovered |= fresh[k] & !covered[k];
  if (anyUncovered) {
    for (std::size_t k = 0; k < A; ++k) {
      if (fresh[k] & !covered[k]) {
        computed[k] = std::pow(base[k], exponent[k]);
      }
    }
  }
  for (std::size_t k = 0; k < A; ++k) {
    power[k] = fresh[k] ? computed[k] : power[k];
    memo.base[k] = fresh[k] ? base[k] : memo.base[k];
    memo.exponent[k] = fresh[k] ? exponent[k] : memo.exponent[k];
    memo.result[k] = power[k];
  }
}

}  // namespace tamru
