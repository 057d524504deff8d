#include "formats/plugin_library.h"

#include <dlfcn.h>

namespace tamru {

namespace {

std::string loaderReason() {
  const char* reason = dlerror();
  return reason ? reason : "no reason given";
}

}  // namespace

// dlopen looks in the RUNPATH of the object that calls it: this function
// is linked into each program, so it is the program's.
const void* pluginTable(const char* file, const char* entry,
                        const std::string& neededFor) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    throw PluginMissing(neededFor + " needs the plugin " + file +
                        ", installed with tamru in lib/tamru, which cannot "
                        "be loaded: " + loaderReason());
  }
  using Entry = const void* (*)();
  const auto table = reinterpret_cast<Entry>(dlsym(library, entry));
  if (!table) {
    throw PluginMissing(std::string("the plugin ") + file + " has no " +
                        entry + " (" + loaderReason() +
                        "): it does not belong to this tamru");
  }
  return table();
}

}  // namespace tamru
