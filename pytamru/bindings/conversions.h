#pragma once
// What every binding file of the module shares: numpy arrays in and out,
// and the catchment as Python hands it over.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/catchment.h"

namespace tamru_python {

namespace py = pybind11;

// Any array-like, converted to contiguous doubles (no copy when it is one).
using Series = py::array_t<double, py::array::c_style | py::array::forcecast>;
// A catchment as Python hands it over: (area, unit-hydrograph ordinates);
// none for the built-in one.
using CatchmentValue = std::optional<std::pair<double, std::vector<double>>>;
using Range = std::pair<double, double>;

// --- Arrays ---

// The values of a one-dimensional series of n values.
inline const double* valuesOf(const Series& series, std::size_t n, const char* name) {
  if (series.ndim() != 1 || static_cast<std::size_t>(series.size()) != n) {
    throw std::invalid_argument(std::string(name) +
                                ": needs one dimension and " +
                                std::to_string(n) + " values");
  }
  return series.data();
}

inline std::size_t lengthOf(const Series& series) {
  return static_cast<std::size_t>(series.size());
}

// A numpy array that takes over the vector's memory.
template <class T>
py::array_t<T> arrayOf(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule owner(owned,
                    [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(owned->size(), owned->data(), owner);
}

inline tamru::Catchment catchmentOf(const CatchmentValue& value) {
  if (!value) {
    return tamru::builtInCatchment();
  }
  return tamru::Catchment{value->first, value->second};
}

inline std::pair<double, std::vector<double>> pairOf(
    const tamru::Catchment& catchment) {
  return {catchment.area, catchment.unitHydrograph};
}

// The registration of each concept's functions on the module.
void registerFiles(py::module_& m);
void registerDatedForcing(py::module_& m);
void registerModel(py::module_& m);
void registerScores(py::module_& m);
void registerCalibration(py::module_& m);

}  // namespace tamru_python
