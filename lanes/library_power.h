#pragma once
// std::pow on a block of lanes at once, with the bits the C library's pow
// returns.
//
// The library's pow takes the logarithm of the base in two parts from a
// table of 128 intervals, multiplies by the exponent, and takes the
// exponential from a table of 128 fractions of an octave; each step is a
// fixed sequence of multiplications, additions and fused multiply-adds.
// Written as one loop over the lanes, that same sequence runs on the vector
// units, with a table gather where the library reads its tables, and
// rounds every operation as the library does. It covers the ordinary case
// the library computes on that path: a positive normal base, an exponent of
// magnitude between 2^-65 and 2^63, and a result far from overflow,
// underflow and 1. A lane outside it is marked uncovered, to be raised by
// std::pow itself.
//
// The sequence is the library's path for processors with fused
// multiply-adds; lanePowersMatchLibrary tells, once per program, whether
// this processor and C library take that path and agree on a sample.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lanes/lane_values.h"

namespace tamru {

namespace library_power {

struct LogInterval {
  double inverseCentre;
  double logCentre;
  double logCentreTail;
};

struct LogConstants {
  double ln2High;
  double ln2Low;
  std::array<double, 7> series;
  std::array<LogInterval, 128> intervals;
};

struct ExpFraction {
  std::uint64_t tail;
  std::uint64_t scaleBits;
};

struct ExpConstants {
  double intervalsPerLn2;
  double negativeLn2High;
  double negativeLn2Low;
  std::array<double, 4> series;
  double roundingShift;
  std::array<ExpFraction, 128> fractions;
};

extern const LogConstants logConstants;
extern const ExpConstants expConstants;

TAMRU_LANE_LOOP std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TAMRU_LANE_LOOP double fromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The base's exponent field (with its sign) below the normal, positive,
// finite range; the exponent's exponent field from 2^-65 up to 2^63.
constexpr std::uint64_t smallestBaseTop = 0x001;
constexpr std::uint64_t baseTopRange = 0x7fe - smallestBaseTop;
constexpr std::uint64_t smallestExponentTop = 0x3be;
constexpr std::uint64_t exponentTopRange = 0x43e - smallestExponentTop;
// The logarithm times the exponent from 2^-54 up to 512 in magnitude.
constexpr std::uint64_t smallestProductTop = 0x3c9;
constexpr std::uint64_t productTopRange = 0x408 - smallestProductTop;
// Subtracted from the base's bits so that its mantissa lands in the
// interval around 1 that the logarithm's table splits.
constexpr std::uint64_t intervalOffset = 0x3fe6955500000000;

// The logarithm of x in two parts, head + tail.
struct SplitLogarithm {
  double head;
  double tail;
};

TAMRU_LANE_LOOP SplitLogarithm logarithm(std::uint64_t ix) {
  const LogConstants& c = logConstants;
  const std::uint64_t shifted = ix - intervalOffset;
  const std::uint64_t interval = (shifted >> 45) & 127;
  const std::int64_t octave = static_cast<std::int64_t>(shifted) >> 52;
  const double z = fromBits(ix - (shifted & (0xfffull << 52)));
  const double kd = static_cast<double>(static_cast<std::int32_t>(octave));
  const LogInterval& entry = c.intervals[interval];

  const double r = std::fma(z, entry.inverseCentre, -1.0);
  const double t1 = std::fma(kd, c.ln2High, entry.logCentre);
  const double t2 = t1 + r;
  const double lo1 = std::fma(kd, c.ln2Low, entry.logCentreTail);
  const double lo2 = (t1 - t2) + r;
  const double ar = c.series[0] * r;
  const double ar2 = r * ar;
  const double ar3 = r * ar2;
  const double hi = t2 + ar2;
  const double lo3 = std::fma(ar, r, -ar2);
  const double lo4 = (t2 - hi) + ar2;
  const double inner = std::fma(ar2, std::fma(r, c.series[6], c.series[5]),
                                std::fma(r, c.series[4], c.series[3]));
  const double series =
      std::fma(ar2, inner, std::fma(r, c.series[2], c.series[1]));
  const double lo = std::fma(ar3, series, ((lo1 + lo2) + lo3) + lo4);
  const double head = hi + lo;
  return {head, (hi - head) + lo};
}

// exp(head + tail), for head within the covered range.
TAMRU_LANE_LOOP double exponential(double head, double tail) {
  const ExpConstants& c = expConstants;
  const double shifted = std::fma(head, c.intervalsPerLn2, c.roundingShift);
  const std::uint64_t ki = bitsOf(shifted);
  const double kd = shifted - c.roundingShift;
  double r = std::fma(kd, c.negativeLn2High, head);
  r = std::fma(kd, c.negativeLn2Low, r);
  r = tail + r;
  const ExpFraction& fraction = c.fractions[ki & 127];
  const double scale = fromBits(fraction.scaleBits + (ki << 45));
  const double r2 = r * r;
  double sum = std::fma(std::fma(r, c.series[1], c.series[0]), r2,
                        r + fromBits(fraction.tail));
  sum = std::fma(std::fma(r, c.series[3], c.series[2]), r2 * r2, sum);
  return std::fma(sum, scale, scale);
}

}  // namespace library_power

// Whether lanePowers returns std::pow's bits here: the processor has fused
// multiply-adds and the C library's pow agrees with it on a sample of
// every table interval. false before the program's static initialisation
// is done, which only sends every power to std::pow.
extern const bool lanePowersMatchLibrary;

// Whether the model's powers go to lanePowers where it covers them (at
// first lanePowersMatchLibrary); std::pow alone otherwise. A switch for the
// tests and benchmarks that compare the two or count std::pow calls; set it
// only while no model runs, and only back to lanePowersMatchLibrary.
extern bool lanePowersOn;

// result[k] = std::pow(base[k], exponent[k]) and covered[k] = true for
// every k < A the lane powers cover; covered[k] = false, and result[k]
// meaningless, for the others.
template <std::size_t A>
TAMRU_LANE_LOOP void lanePowers(const double* base, const double* exponent,
                                double* result, std::int64_t* covered) {
  using namespace library_power;
  for (std::size_t k = 0; k < A; ++k) {
    const std::uint64_t ix = bitsOf(base[k]);
    const std::uint64_t iy = bitsOf(exponent[k]);
    const bool baseCovered = (ix >> 52) - smallestBaseTop < baseTopRange;
    const bool exponentCovered =
        ((iy >> 52) & 0x7ff) - smallestExponentTop < exponentTopRange;
    const SplitLogarithm log = logarithm(ix);
    const double y = exponent[k];
    const double head = y * log.head;
    const double tail = std::fma(y, log.tail, std::fma(y, log.head, -head));
    const bool productCovered =
        ((bitsOf(head) >> 52) & 0x7ff) - smallestProductTop < productTopRange;
    result[k] = exponential(head, tail);
    covered[k] = baseCovered & exponentCovered & productCovered;
  }
}

}  // namespace tamru
