// The file formats: parameter and catchment files, a catchment's folder,
// and the number format of the result file.

#include "pytamru/bindings/conversions.h"

#include <string>
#include <utility>

#include "formats/atomic_file.h"
#include "formats/csv_cells.h"
#include "formats/number_format.h"
#include "formats/parameter_file.h"
#include "core/jobs/catchment_file.h"
#include "core/jobs/catchment_folder.h"
#include "formats/folder_file_names.h"
#include "core/tables/parameter_table.h"
#include "core/scores/unit_hydrograph_volume.h"

namespace tamru_python {

using namespace py::literals;

namespace {

// A UserWarning in the caller's code; raises when warnings are errors.
void warnUser(const std::string& message) {
  if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) {
    throw py::error_already_set();
  }
}

std::vector<std::string> parameterNames() {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < tamru::parameterCount; ++k) {
    names.push_back(tamru::fit::parameterTable()[k].fileName);
  }
  return names;
}

py::dict domainOf(const tamru::fit::Domain& domain) {
  return py::dict("lower"_a = domain.lower, "upper"_a = domain.upper,
                  "lower_included"_a = domain.lowerIncluded,
                  "upper_included"_a = domain.upperIncluded,
                  "text"_a = domain.text());
}

py::list parameterTable() {
  py::list rows;
  const tamru::fit::ParameterTable& table = tamru::fit::parameterTable();
  for (std::size_t k = 0; k < table.size(); ++k) {
    const tamru::fit::ParameterRow& row = table[k];
    rows.append(py::dict(
        "name"_a = row.fileName, "unit"_a = row.unit,
        "default_bounds"_a = py::make_tuple(row.defaultBounds.lower,
                                            row.defaultBounds.upper),
        "domain"_a = domainOf(row.domain),
        "description"_a = row.description,
        "snow"_a = k >= tamru::parameterCount));
  }
  return rows;
}

void raiseOsError(const std::string& path) {
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  throw py::error_already_set();
}

void writeFileAtomically(const std::string& path, const std::string& text) {
  bool written = false;
  {
    py::gil_scoped_release release;
    written = tamru::writeFileAtomically(path, text);
  }
  if (!written) {
    raiseOsError(path);
  }
}

py::dict folderFiles(const std::string& folder, const std::string& forcing,
                     const std::string& parameters,
                     const std::string& catchment, const std::string& bounds) {
  const tamru::fit::FolderFiles files =
      tamru::fit::folderFiles(folder, {forcing, parameters, catchment, bounds});
  const auto orNone = [](const std::string& path) {
    return path.empty() ? py::none() : py::cast(path);
  };
  return py::dict("forcing"_a = files.forcing,
                  "parameters"_a = files.parameters,
                  "catchment"_a = orNone(files.catchment),
                  "bounds"_a = orNone(files.bounds));
}

py::dict folderFileNameTable() {
  const tamru::FolderFileNames& names = tamru::folderFileNames;
  return py::dict("forcing"_a = names.forcing,
                  "parameters"_a = names.parameters,
                  "catchment"_a = names.catchment, "bounds"_a = names.bounds,
                  "result"_a = names.result, "calibrated"_a = names.calibrated);
}

// The values of a parameter file, with snow the snow routine's after the
// model's, and the problem lines.
py::tuple readParameterFile(const std::string& path, bool snow) {
  tamru::Problems problems("", nullptr);
  const std::vector<double> values = tamru::readParameterFile(
      path, tamru::fit::parametersOfRun(snow), problems);
  return py::make_tuple(values, problems.lines());
}

}  // namespace

void registerFiles(py::module_& m) {
  py::register_exception<tamru::fit::CatchmentError>(m, "CatchmentError",
                                                     PyExc_ValueError);
  m.def("parameter_names", &parameterNames,
        "The 14 parameter names of the parameter file, in its order.");
  m.def("parameter_table", &parameterTable,
        "The parameters in the parameter file's order, one dict each: "
        "name, unit (UDUNITS-2), default_bounds (lower, upper), domain "
        "(lower, upper, lower_included, upper_included, text), description.");
  m.def("write_file_atomically", &writeFileAtomically, "path"_a, "text"_a,
        "Writes text to path whole or not at all (temporary file, then "
        "rename), following links and keeping an existing file's mode; "
        "OSError when it cannot.");
  m.def("folder_files", &folderFiles, "folder"_a, "forcing"_a = "",
        "parameters"_a = "", "catchment"_a = "", "bounds"_a = "",
        "The files of a catchment's folder (data.txt, var.txt, and "
        "catchment.txt and bounds.txt when there, else None), each given "
        "path taking the folder's file's place.");
  m.attr("folder_file_names") = folderFileNameTable();
  m.def(
      "csv_table_shape_problem",
      [](const std::string& text, std::size_t labelCells) {
        return tamru::csvTableShapeProblem(text, labelCells);
      },
      "text"_a, "label_cells"_a = 0,
      "\"line N: ...\" of the first row of a CSV table's text (header "
      "first, line 1) whose cells are not the header's, with the likely "
      "cause when its cells after the first label_cells are whole numbers "
      "(decimal commas); None when every row matches.");
  m.def("read_parameter_file", &readParameterFile, "path"_a,
        "snow"_a = false,
        "(values, problem lines) of a parameter file, read as tamru does: "
        "the model's 14, with snow then the snow routine's 7.");
  m.def("format_parameters",
        py::overload_cast<const std::vector<double>&>(
            &tamru::formatParameters),
        "values"_a,
        "The parameter file's text: one value a line, shortest exact.");
  m.def(
      "built_in_catchment", [] { return pairOf(tamru::builtInCatchment()); },
      "(area, unit-hydrograph ordinates) of the built-in catchment.");
  m.def(
      "read_catchment_file",
      [](const std::string& path) {
        const tamru::Catchment catchment = tamru::fit::readCatchmentFile(path);
        if (const auto warning =
                tamru::fit::unitHydrographVolumeWarning(catchment, path)) {
          warnUser(*warning);
        }
        return pairOf(catchment);
      },
      "path"_a,
      "(area, unit-hydrograph ordinates) of a catchment file; a unit "
      "hydrograph that does not conserve volume a UserWarning.");
  m.def("format_number", py::overload_cast<double>(&tamru::formatNumber),
        "value"_a, "A discharge spelled as in tamru's result file.");

}

}  // namespace tamru_python
