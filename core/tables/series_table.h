#pragma once
// The series a model run can give, one row each: the name every door
// writes (CSV column, NetCDF variable, Python field), its unit, what it is,
// and where a run puts it.

#include <array>
#include <string_view>

#include "model/model_run.h"

namespace tamru {
namespace fit {

struct SeriesKind {
  const char* name;
  const char* unit;  // UDUNITS-2: "m3 s-1", "mm"
  const char* description;
  double* ModelSeries::*target;
  bool snow;  // given by a run with the snow routine only
};

// Discharge first, then the routed flows and the storages, then the snow
// routine's, in ModelSeries' order.
extern const std::array<SeriesKind, 9> seriesKinds;

// The row of a name, or null.
const SeriesKind* findSeriesKind(std::string_view name);

}  // namespace fit
}  // namespace tamru
