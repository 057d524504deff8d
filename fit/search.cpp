#include "fit/search.h"

#include "fit/dds.h"
#include "fit/pagmo_search.h"
#include "fit/sce_ua.h"

namespace tamru {
namespace fit {

const char* describe(Method method) {
  switch (method) {
    case Method::sceua:
      return "sceua";
    case Method::dds:
      return "dds";
    case Method::cmaes:
      return "cmaes";
    case Method::sade:
      return "sade";
    case Method::pso:
      return "pso";
  }
  return "unknown";
}

std::optional<Method> parseMethod(const std::string& name) {
  for (Method method : allMethods()) {
    if (name == describe(method)) {
      return method;
    }
  }
  return std::nullopt;
}

const std::vector<Method>& allMethods() {
  static const std::vector<Method> all = {
      Method::sceua, Method::dds, Method::cmaes, Method::sade, Method::pso};
  return all;
}

const char* describe(StopReason reason) {
  switch (reason) {
    case StopReason::budget:
      return "the evaluation budget is spent";
    case StopReason::improvement:
      return "the best value improved too little over the last loops";
    case StopReason::convergence:
      return "the population has converged";
    case StopReason::interrupted:
      return "interrupted";
  }
  return "unknown";
}

SearchResult search(Problem& problem, const SearchSettings& settings,
                    const Observer& observer, const std::string* resumeState) {
  switch (settings.method) {
    case Method::sceua:
      return searchWithSceUa(problem, settings, observer, resumeState);
    case Method::dds:
      return searchWithDds(problem, settings, observer, resumeState);
    case Method::cmaes:
    case Method::sade:
    case Method::pso:
      break;
  }
  return searchWithPagmo(problem, settings, observer, resumeState);
}

}  // namespace fit
}  // namespace tamru
