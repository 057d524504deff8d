/*
 * Turns a stop reason into the text every door prints, gives the largest journal a checkpoint of
 * given settings can reach, and starts a search. search() calls checkMinimumBudget before it looks
 * up the method's row in the method table and runs it, so a budget that is too small throws before
 * anything is evaluated.
 */
#include "core/searches/search.h"

#include <limits>

#include "core/searches/methods.h"

namespace tamru {
namespace fit {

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
  // Reached only by a StopReason outside its four enumerators, such as one cast from an integer.
  return "unknown";
}

std::string stopMessage(const SearchResult& result) {
  std::string message = describe(result.reason);
  if (!result.detail.empty()) message += "; " + result.detail;
  return message;
}

std::uint64_t maxCheckpointJournalBytes(const SearchSettings& settings,
                                        std::size_t dimension) {
  // A row: its key, then the value and the point, each number at most 24
  // characters and a blank, and the line break.
  constexpr std::uint64_t rowKeyBytes = 4;
  constexpr std::uint64_t numberBytes = 25;
  // Example: with dimension 3 a row takes at most 4 + 25 * 4 + 1 = 105 bytes, so the default
  // budget of 10000 allows 1,050,000 bytes.
  const std::uint64_t rowBytes = rowKeyBytes + numberBytes * (dimension + 1) + 1;
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // Dividing first avoids overflow: when budget * rowBytes would pass the largest uint64 value,
  // that value is returned instead.
  return settings.budget > most / rowBytes ? most : settings.budget * rowBytes;
}

SearchResult search(Problem& problem, const SearchSettings& settings,
                    const Observer& observer, const Checkpoint* resume) {
  checkMinimumBudget(settings, problem.dimension());
  return methodRow(settings.method).run(problem, settings, observer, resume);
}

}  // namespace fit
}  // namespace tamru
