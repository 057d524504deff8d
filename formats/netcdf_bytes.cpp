#include "formats/netcdf_bytes.h"

#include <ncException.h>
#include <netcdf.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tamru {

namespace {

// A file name of its own in the temporary folder, removed when done.
class TemporaryFile {
 public:
  TemporaryFile() {
    path_ = (std::filesystem::temp_directory_path() / "tamru-netcdf-XXXXXX")
                .string();
    const int descriptor = mkstemp(path_.data());
    if (descriptor < 0) {
      throw NetcdfWriteError("cannot create a temporary file for NetCDF");
    }
    close(descriptor);
  }
  ~TemporaryFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::string netcdfBytes(
    const std::function<void(const std::string& path)>& write) {
  const TemporaryFile temporary;
  try {
    write(temporary.path());
  } catch (const netCDF::exceptions::NcException& error) {
    throw NetcdfWriteError(std::string("cannot write NetCDF: ") +
                           nc_strerror(error.errorCode()));
  }
  std::ifstream in(temporary.path(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace tamru
