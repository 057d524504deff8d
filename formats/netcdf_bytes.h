#pragma once
// The bytes of a NetCDF file made by a writer that takes a path: written
// to a temporary file of its own, read back and removed, so that the
// caller puts them in place as it puts any output (atomically, following
// links, keeping modes).

#include <functional>
#include <stdexcept>
#include <string>

namespace tamru {

class NetcdfWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// write(path) makes the file at path with the netCDF library. Throws
// NetcdfWriteError ("cannot write NetCDF: ...") when it cannot.
std::string netcdfBytes(const std::function<void(const std::string& path)>& write);

}  // namespace tamru
