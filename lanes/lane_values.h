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

}  // namespace tamru
