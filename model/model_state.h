#pragma once
// Everything one run of the catchment model holds: parameters, the step's
// forcing, the layer storages, the derived capacities and the series.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamru {

constexpr double catchmentArea = 51.47;  // km²
constexpr double timeStep = 1.0;         // h

// Discharge (m³/s) that 10 mm of surface and impervious runoff of one step
// produce at lags 0 to 16 steps.
constexpr std::array<double, 17> UH = {0,    460.5, 140.5, 67.8, 35.2, 18.9,
                                       10.3, 5.7,   3.2,   1.8,  1.0,  0.6,
                                       0.3,  0.2,   0.1,   0.1,  0};

// Smallest series lengths; longer runs get longer series.
constexpr std::size_t stepCapacity = 1600;
constexpr std::size_t flowCapacity = 2000;
// The surface routing spreads each step over the 16 lags after it.
constexpr std::size_t routingTail = UH.size() - 1;

constexpr std::size_t parameterCount = 14;

struct ModelState {
  // Series sized for a run of stepCount steps (none when it is 0 or less),
  // every entry 0.
  explicit ModelState(std::int32_t stepCount = 0);

  static std::size_t stepSeriesLength(std::int32_t stepCount);
  static std::size_t flowSeriesLength(std::int32_t stepCount);
  // Bytes that the thirteen series of a run of stepCount steps occupy.
  static std::uint64_t seriesBytes(std::int32_t stepCount);

  // The parameters in the order of the parameter file.
  std::array<double, parameterCount> par{};
  double imperviousFraction() const { return par[0]; }
  double initialMoistureRatio() const { return par[1]; }
  double upperTensionCapacity() const { return par[2]; }
  double lowerTensionCapacity() const { return par[3]; }
  double deepTensionCapacity() const { return par[4]; }
  double tensionCurveExponent() const { return par[5]; }
  double evaporationFactor() const { return par[6]; }
  double deepEvaporationFactor() const { return par[7]; }
  double freeWaterCapacity() const { return par[8]; }
  double freeWaterCurveExponent() const { return par[9]; }
  double interflowOutflowRate() const { return par[10]; }
  double groundwaterOutflowRate() const { return par[11]; }
  double groundwaterRecession() const { return par[12]; }
  double interflowRecession() const { return par[13]; }

  // Forcing of the current step; a step without values of its own keeps the
  // last ones read.
  double P = 0;
  double E0 = 0;

  // Tension water held in each layer, carried from step to step.
  double upperTension = 0;
  double lowerTension = 0;
  double deepTension = 0;

  // Derived once from the parameters.
  double tensionCapacity = 0;
  double peakTensionCapacity = 0;
  double peakFreeWaterCapacity = 0;

  // Values of the current step. lowerEvaporation and deepEvaporation keep
  // the previous step's values when no evaporation test can decide (NaN).
  double potentialEvaporation = 0;
  double upperEvaporation = 0;
  double lowerEvaporation = 0;
  double deepEvaporation = 0;
  double actualEvaporation = 0;
  double netRainfall = 0;
  double freeWaterOrdinate = 0;

  // State and runoff series, one entry per step (W and S one more: the
  // state after the last step).
  std::vector<double> W, S, R, RIMP, FR, RS, RSS, RG;
  // Discharge series; Qrs also holds the routing tail after the last step.
  std::vector<double> Q0, Qrs, Qrss, Qrg, Q;
};

// Sets the layer storages, W[0], S[0] and the derived capacities from par.
void deriveInitialState(ModelState& state);

}  // namespace tamru
