#include "core/tables/series_table.h"

namespace tamru {
namespace fit {

const std::array<SeriesKind, 9> seriesKinds = {{
    {"discharge", "m3 s-1", "outlet discharge", &ModelSeries::discharge,
     false},
    {"surface_flow", "m3 s-1", "routed surface and impervious runoff",
     &ModelSeries::surfaceFlow, false},
    {"interflow", "m3 s-1", "routed interflow", &ModelSeries::interflow,
     false},
    {"groundwater_flow", "m3 s-1", "routed groundwater flow",
     &ModelSeries::groundwaterFlow, false},
    {"tension_water", "mm", "tension water held after the step",
     &ModelSeries::tensionWater, false},
    {"free_water", "mm", "free water held after the step",
     &ModelSeries::freeWater, false},
    {"snowpack", "mm", "solid and liquid water of the snowpack after the step",
     &ModelSeries::snowpack, true},
    {"snowfall", "mm", "snowfall of the step after its correction",
     &ModelSeries::snowfall, true},
    {"melt", "mm", "snowmelt of the step", &ModelSeries::melt, true},
}};

const SeriesKind* findSeriesKind(std::string_view name) {
  for (const SeriesKind& kind : seriesKinds) {
    if (name == kind.name) {
      return &kind;
    }
  }
  return nullptr;
}

}  // namespace fit
}  // namespace tamru
