#pragma once
// The parameters of the degree-day snow routine, in the order they follow
// the model's parameters in a parameter file.

#include <array>
#include <cstddef>

namespace tamru {

namespace snow {

enum Parameter : std::size_t {
  thresholdTemperature,   // °C: all rain above the band, the melt threshold
  thresholdInterval,      // K: width of the band of mixed rain and snow
  snowfallCorrection,     // snowfall over the measured snow share
  degreeDayFactor,        // mm K-1 d-1
  degreeDayAmplitude,     // relative seasonal swing of the degree-day factor
  refreezingCoefficient,  // refreezing over melting per degree
  waterHoldingCapacity,   // liquid water the pack holds per solid water
  parameterCount
};

}  // namespace snow

constexpr std::size_t snowParameterCount = snow::parameterCount;

using SnowParameters = std::array<double, snowParameterCount>;

}  // namespace tamru
