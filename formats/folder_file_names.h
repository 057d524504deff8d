#pragma once
// The names of a catchment folder's files, which every door (tamru,
// tamru-fit, the Python package through the module) reads from here: the
// lowest layer that both the console program and the core rest on.

namespace tamru {

struct FolderFileNames {
  const char* forcing;     // forcing and observed discharge
  const char* parameters;  // the parameters tamru runs
  const char* catchment;   // optional: area and unit hydrograph
  const char* bounds;      // optional: what a calibration searches
  const char* result;      // tamru's simulated discharge
  const char* calibrated;  // tamru-fit calibrate's best parameters
};

constexpr FolderFileNames folderFileNames{
    "data.txt",   "var.txt",    "catchment.txt",
    "bounds.txt", "result.txt", "var-calibrated.txt"};

}  // namespace tamru
