#pragma once
// One value of the model for each lane of a block of runs, laid out side by
// side so that the stage code, written once as a loop over the lanes, runs
// on the vector units. A block of one lane is a single run, whose values
// read and write as plain doubles.

#include <cstddef>

namespace tamru {

// Lanes share a cache line from its start, so a vector load of a value
// never splits one.
template <std::size_t N>
struct alignas(64) LaneValues {
  double lane[N] = {};
  double& operator[](std::size_t k) { return lane[k]; }
  const double& operator[](std::size_t k) const { return lane[k]; }
};

template <>
struct LaneValues<1> {
  double value = 0;
  LaneValues() = default;
  LaneValues(double v) : value(v) {}
  operator double&() { return value; }
  operator const double&() const { return value; }
  double& operator[](std::size_t) { return value; }
  const double& operator[](std::size_t) const { return value; }
};

// The stage loops over the lanes are inlined into the step, so that they are
// compiled for the vector unit the step is compiled for.
#define TAMRU_LANE_LOOP inline __attribute__((always_inline))

// The processor checks and the clones for each vector unit name x86-64's.
// On another processor (or built with -DTAMRU_X86_64=0, as a test does to
// check this) the step is compiled once for the target's default, and
// every power is std::pow's: the same bits, at std::pow's speed.
#ifndef TAMRU_X86_64
#if defined(__x86_64__)
#define TAMRU_X86_64 1
#else
#define TAMRU_X86_64 0
#endif
#endif

// A function compiled for the widest x86-64 vector unit the processor has,
// chosen when the program starts; compiled once elsewhere.
#if TAMRU_X86_64
#define TAMRU_FOR_EACH_VECTOR_UNIT \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define TAMRU_FOR_EACH_VECTOR_UNIT
#endif

}  // namespace tamru
