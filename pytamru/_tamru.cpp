// The compiled half of the Python package tamru. It converts numpy arrays
// and Python values to the library's types and back, and lets go of the
// interpreter lock while the library runs, so that Python threads run
// models on every core. The model, the file formats, the scores and the
// search are the library's; the Python modules around this one hold what
// people call.

#include "core/jobs/provenance.h"
#include "pytamru/bindings/conversions.h"

PYBIND11_MODULE(_tamru, m) {
  m.doc() =
      "Compiled core of tamru: array conversion around the C++ library. Use "
      "the tamru package instead.";
  m.attr("__version__") = tamru::fit::programVersion();
  // Unusable bounds, catchment files and periods are values of the
  // caller's that do not fit: ValueError.
  tamru_python::registerFiles(m);
  tamru_python::registerDatedForcing(m);
  tamru_python::registerEvaporation(m);
  tamru_python::registerModel(m);
  tamru_python::registerScores(m);
  tamru_python::registerCalibration(m);
  tamru_python::registerSensitivity(m);
  tamru_python::registerSampling(m);
  tamru_python::registerChecks(m);
  tamru_python::registerStates(m);
}
