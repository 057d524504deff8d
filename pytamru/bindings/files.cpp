// The file formats: parameter, forcing and catchment files, and the
// number format of the result file.

#include "pytamru/bindings/conversions.h"

#include <string>
#include <utility>

#include "app/forcing_file.h"
#include "app/number_format.h"
#include "app/parameter_file.h"
#include "fit/catchment_file.h"
#include "model/model_state.h"

namespace tamru_python {

using namespace py::literals;

namespace {

std::vector<std::string> parameterNames() {
  return {tamru::parameterNames.begin(), tamru::parameterNames.end()};
}

py::tuple readParameterFile(const std::string& path) {
  tamru::Problems problems("", nullptr);
  const tamru::ParameterValues values =
      tamru::readParameterFile(path, problems);
  return py::make_tuple(values, problems.lines());
}

void writeParameterFile(const std::string& path,
                        const tamru::ParameterValues& values) {
  if (!tamru::writeParameterFile(path, values)) {
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
  }
}

py::tuple readForcingFile(const std::string& path) {
  tamru::Problems problems("", nullptr);
  tamru::Forcing forcing;
  {
    py::gil_scoped_release release;
    forcing = tamru::readForcingFile(path, problems);
  }
  return py::make_tuple(arrayOf(std::move(forcing.P)),
                        arrayOf(std::move(forcing.E0)),
                        arrayOf(std::move(forcing.observed)), problems.lines());
}

}  // namespace

void registerFiles(py::module_& m) {
  py::register_exception<tamru::fit::CatchmentError>(m, "CatchmentError",
                                                     PyExc_ValueError);
  m.def("parameter_names", &parameterNames,
        "The 14 parameter names of the parameter file, in its order.");
  m.def("read_parameter_file", &readParameterFile, "path"_a,
        "(14 values, problem lines) of a parameter file, read as tamru does.");
  m.def("format_parameters", &tamru::formatParameters, "values"_a,
        "The parameter file's text: one value a line, shortest exact.");
  m.def("write_parameter_file", &writeParameterFile, "path"_a, "values"_a,
        "Writes a parameter file; OSError when it cannot.");
  m.def("read_forcing_file", &readForcingFile, "path"_a,
        "(P, E0, observed, problem lines) of a forcing file, read as tamru "
        "does.");
  m.def(
      "built_in_catchment", [] { return pairOf(tamru::builtInCatchment()); },
      "(area, unit-hydrograph ordinates) of the built-in catchment.");
  m.def(
      "read_catchment_file",
      [](const std::string& path) {
        return pairOf(tamru::fit::readCatchmentFile(path));
      },
      "path"_a, "(area, unit-hydrograph ordinates) of a catchment file.");
  m.def("format_number", py::overload_cast<double>(&tamru::formatNumber),
        "value"_a, "A discharge spelled as in tamru's result file.");

}

}  // namespace tamru_python
