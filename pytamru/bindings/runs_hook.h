#pragma once
// A Python progress hook called with (done, total) runs, with the
// interpreter's lock; a hook that raises, or a pending Ctrl-C, is raised
// again once the runs have stopped.

#include <cstdint>
#include <optional>

#include "pytamru/bindings/conversions.h"

namespace tamru_python {

class RunsHook {
 public:
  explicit RunsHook(py::object hook) : hook_(std::move(hook)) {}

  void operator()(std::uint64_t done, std::uint64_t total) {
    if (failure_) return;
    py::gil_scoped_acquire gil;
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!hook_.is_none()) hook_(done, total);
    } catch (py::error_already_set& error) {
      failure_ = std::move(error);
    }
  }

  // The hook raised, or Ctrl-C was pressed: the runs should stop.
  bool failed() const { return failure_.has_value(); }

  void raiseFailure() {
    if (failure_) throw *failure_;
  }

 private:
  py::object hook_;
  std::optional<py::error_already_set> failure_;
};

}  // namespace tamru_python
