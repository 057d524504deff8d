// Potential evaporation from air temperature: the methods' table and the
// library's series, for forcing read with it and for series of one's own.

#include "pytamru/bindings/conversions.h"

#include <optional>
#include <string>
#include <vector>

#include "core/jobs/potential_evaporation_input.h"
#include "core/tables/evaporation_methods.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// RequestError for an unknown method, a site out of range, undated or
// unclocked times and temperatures the library refuses.
py::array_t<double> potentialEvaporation(
    const Series& T, const std::optional<std::string>& start,
    const std::string& method, const std::optional<double>& latitude,
    const std::optional<double>& longitude,
    const std::optional<std::string>& utcOffset) {
  const std::vector<double> temperatures(T.data(), T.data() + T.size());
  const tamru::fit::EvaporationRequest request{method, latitude, longitude,
                                               utcOffset.value_or("")};
  const std::optional<tamru::WrittenTime> first = startTimeOf(start);
  std::vector<double> evaporation;
  {
    py::gil_scoped_release release;
    evaporation = tamru::fit::potentialEvaporation(temperatures, first, request);
  }
  return arrayOf(std::move(evaporation));
}

std::vector<std::string> methodKeys() {
  std::vector<std::string> keys;
  for (const tamru::fit::EvaporationMethod& method :
       tamru::fit::evaporationMethods()) {
    keys.push_back(method.key);
  }
  return keys;
}

}  // namespace

void registerEvaporation(py::module_& m) {
  m.attr("evaporation_methods") = methodKeys();
  m.attr("evaporation_method_description") =
      tamru::fit::evaporationMethodDescription;
  m.attr("latitude_description") = tamru::fit::latitudeDescription;
  m.attr("longitude_description") = tamru::fit::longitudeDescription;
  m.attr("utc_offset_description") = tamru::fit::utcOffsetDescription;
  m.def("potential_evaporation", &potentialEvaporation, "temperature"_a,
        "start"_a, "method"_a, "latitude"_a = py::none(),
        "longitude"_a = py::none(), "utc_offset"_a = py::none(),
        "The hourly potential evaporation (mm) of the hours whose air "
        "temperatures (°C) are temperature, the first starting at start "
        "(ISO 8601, its offset the clock; utc_offset for times without "
        "one); RequestError for what the library refuses.");
}

}  // namespace tamru_python
