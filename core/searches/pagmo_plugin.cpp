// The program's side of the pagmo plugin: searchWithPagmo loads it on its
// first call.

#include "core/searches/pagmo_plugin.h"

#include <string>

#include "core/searches/pagmo_search.h"
#include "formats/plugin_library.h"

namespace tamru {
namespace fit {

SearchResult searchWithPagmo(Problem& problem, const SearchSettings& settings,
                             const Observer& observer,
                             const Checkpoint* resume) {
  static const pagmo_plugin::Functions& functions =
      *static_cast<const pagmo_plugin::Functions*>(pluginTable(
          pagmo_plugin::pluginFile, pagmo_plugin::pluginEntry,
          std::string("the method ") + methodKey(settings.method)));
  return functions.search(problem, settings, observer, resume);
}

}  // namespace fit
}  // namespace tamru
