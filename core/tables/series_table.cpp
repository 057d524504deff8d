#include "core/tables/series_table.h"

namespace tamru {
namespace fit {

const std::array<SeriesKind, 6> seriesKinds = {{
    {"discharge", "m3 s-1", "outlet discharge", &ModelSeries::discharge},
    {"surface_flow", "m3 s-1", "routed surface and impervious runoff",
     &ModelSeries::surfaceFlow},
    {"interflow", "m3 s-1", "routed interflow", &ModelSeries::interflow},
    {"groundwater_flow", "m3 s-1", "routed groundwater flow",
     &ModelSeries::groundwaterFlow},
    {"tension_water", "mm", "tension water held after the step",
     &ModelSeries::tensionWater},
    {"free_water", "mm", "free water held after the step",
     &ModelSeries::freeWater},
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
