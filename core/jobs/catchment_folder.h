#pragma once
// A catchment's folder, as every door reads it: data.txt (forcing and
// observed discharge), var.txt (parameters), and, when they are there,
// catchment.txt (area and unit hydrograph) and bounds.txt (what a
// calibration searches).

#include <string>

#include "formats/folder_file_names.h"
#include "core/searches/bounds.h"
#include "model/catchment.h"

namespace tamru {
namespace fit {

struct FolderFiles {
  std::string forcing;     // data.txt
  std::string parameters;  // var.txt
  std::string catchment;   // empty: the built-in catchment
  std::string bounds;      // empty: the default bounds
};

// The path of a file in folder: name itself for the working directory (an
// empty folder), so that messages read as tamru's.
std::string inFolder(const std::string& folder, const std::string& name);

// The files of folder, each one given in chosen (not empty) taking the
// place of the folder's. catchment.txt and bounds.txt count whenever there
// is an entry of that name, a dangling link included, so that reading it
// says why it cannot be used rather than falling back on the defaults.
FolderFiles folderFiles(const std::string& folder, const FolderFiles& chosen);

// The catchment of the file at path, or the built-in one for no path.
// Throws CatchmentError.
Catchment catchmentAt(const std::string& path);
// The bounds of the file at path, or the defaults for no path. Throws
// BoundsError.
Bounds boundsAt(const std::string& path);
// The same for sampling, whose file may give the error parameters' bounds.
SamplingBounds samplingBoundsAt(const std::string& path);

}  // namespace fit
}  // namespace tamru
