#pragma once
// The pagmo plugin (see formats/plugin_library.h): the searches behind
// searchWithPagmo, the only code that links pagmo2.

#include "core/searches/search.h"

namespace tamru {
namespace fit {
namespace pagmo_plugin {

SearchResult search(Problem& problem, const SearchSettings& settings,
                    const Observer& observer, const Checkpoint* resume);

struct Functions {
  SearchResult (*search)(Problem& problem, const SearchSettings& settings,
                         const Observer& observer, const Checkpoint* resume);
};

constexpr const char* pluginFile = "libtamru_pagmo.so";
constexpr const char* pluginEntry = "tamruPagmoFunctions";

}  // namespace pagmo_plugin
}  // namespace fit
}  // namespace tamru
