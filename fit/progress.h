#pragma once
// Progress of a long search on standard error: a bar redrawn in place on a
// terminal, otherwise a line every few seconds, so that logs stay short.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tamru {
namespace fit {

class Progress {
 public:
  // Nothing is shown when quiet. what: the word for the work counted.
  Progress(std::FILE* out, std::uint64_t budget, bool quiet,
           const char* what = "evaluations");

  // evaluations so far and, for a search, the best score so far, as users
  // read it.
  void update(std::uint64_t evaluations,
              std::optional<double> best = std::nullopt);
  // Ends the bar's line.
  void finish();

 private:
  std::string line(std::uint64_t evaluations,
                   std::optional<double> best) const;

  std::FILE* out_;
  std::uint64_t budget_;
  bool quiet_;
  const char* what_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_;
  bool shown_ = false;
};

}  // namespace fit
}  // namespace tamru
